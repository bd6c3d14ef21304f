// SPDX-License-Identifier: GPL-2.0-or-later
// mode=fast in headless Chromium gives the digests of the native capture of
// the same run: without keys, along two key scripts, and with the MIDI part.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { nativeCapture } from './native_capture.mjs';
import { openSession, resultOf } from './page.mjs';

let session;
before(async () => {
  session = await openSession();
});
after(async () => {
  await session?.close();
});

const RUNS = [
  { name: 'no keys', query: '', args: [] },
  // Space while the stars settle (the opening's spin is cut short), Esc on the first page.
  { name: 'a skip and Esc', query: '&keys=120:39,121:B9,400:01', args: ['--keys', '120:39,121:B9,400:01'] },
  // Scenes cut short through to the greetings, and Esc there.
  {
    name: 'skips to Esc in the greetings',
    query: '&keys=847:39,1081:B9,1120:39,2053:01',
    args: ['--keys', '847:39,1081:B9,1120:39,2053:01'],
  },
  { name: 'both parts heard', query: '&sound=both', args: ['--sound', 'both'] },
];

for (const run of RUNS) {
  test(`mode=fast digests equal the native capture's: ${run.name}`, async () => {
    const [native, page] = await Promise.all([nativeCapture(run.args), session.open(`?mode=fast${run.query}`)]);
    const web = await resultOf(page, 240000);
    assert.deepEqual(page.errors, []);
    assert.deepEqual(web, native);
    await page.close();
  });
}

test('a bad address is said on the page and ends the run at once', async () => {
  const page = await session.open('?mode=fast&sound=loud');
  const web = await resultOf(page, 30000);
  assert.deepEqual(web, { exitCode: 64, frames: 0 });
  const status = await page.$eval('#status', (e) => e.textContent);
  assert.match(status, /sound wants fm, midi or both/);
  await page.close();
});

for (const [how, options] of [
  ['cannot be fetched', { refuse: ['soundfont.sf2'] }],
  ['is no SoundFont', { spoil: ['soundfont.sf2'] }],
]) {
  test(`when the SoundFont ${how}, the page says so and plays the FM chip alone`, async () => {
    const [native, page] = await Promise.all([nativeCapture([]), session.open('?mode=fast&sound=both', options)]);
    const web = await resultOf(page, 240000);
    assert.deepEqual(web, native);
    const status = await page.$eval('#status', (e) => e.textContent);
    assert.match(status, /SoundFont could not be (fetched|loaded).*FM chip plays alone/);
    await page.close();
  });
}
