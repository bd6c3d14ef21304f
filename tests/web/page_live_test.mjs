// SPDX-License-Identifier: GPL-2.0-or-later
// The page played live in headless Chromium, as a person would: a click on
// the cover, 20 s of the show at its own rate with its sound never running
// dry, Space to cut a scene short, Esc to end it, and the page saying so.
// What the keys did is checked against the native capture of the key
// script the page reports for the run.
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { nativeCapture } from './native_capture.mjs';
import { openSession, resultOf } from './page.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const stats = (page) => page.evaluate('({ ...window.showStats, at: performance.now() })');

let session;
before(async () => {
  session = await openSession();
});
after(async () => {
  await session?.close();
});

test('live: 20 s at 30 frames a second without an underrun, Space skips, Esc ends', async () => {
  const page = await session.open('', { viewport: { width: 1200, height: 930 } });
  await page.waitForSelector('#cover:not([hidden])');
  assert.equal(await page.title(), 'Folded Realm!');
  const clicked = Date.now();
  await page.click('#cover');
  await page.waitForFunction('window.showStats.framesShown > 0', { polling: 5, timeout: 10000 });
  const firstFrameMs = Date.now() - clicked;

  await sleep(100);
  const start = await stats(page);
  await sleep(20000);
  const end = await stats(page);
  const framesPerSecond = ((end.framesShown - start.framesShown) * 1000) / (end.at - start.at);
  console.log(
    `live: first frame ${firstFrameMs} ms after the click; ${framesPerSecond.toFixed(2)} frames a second; ` +
      `${end.audioUnderruns - start.audioUnderruns} underruns after the first 100 ms`,
  );
  assert.ok(framesPerSecond >= 29.5, `${framesPerSecond} frames a second`);
  assert.equal(end.audioUnderruns, start.audioUnderruns);
  // The show's clock kept its 60 ticks a second.
  assert.ok(end.ticks - start.ticks >= 20 * 59, `${end.ticks - start.ticks} ticks in 20 s`);

  // The picture is 4:3 in the area under the bar, centred.
  const box = await page.$eval('#picture', (c) => c.getBoundingClientRect().toJSON());
  assert.ok(Math.abs(box.width / box.height - 4 / 3) < 0.01, JSON.stringify(box));
  const shots = path.join(process.env.SHOW_WEB_BUILD ?? '.', 'screenshots');
  await mkdir(shots, { recursive: true });
  await page.screenshot({ path: path.join(shots, 'live.png') });

  // Pause holds the show's time, and the same key resumes it.
  await page.keyboard.press('Pause');
  const paused = await stats(page);
  await sleep(600);
  const stillPaused = await stats(page);
  assert.equal(await page.title(), 'Folded Realm! (paused)');
  await page.keyboard.press('Pause');
  await sleep(300);
  const resumed = await stats(page);
  assert.ok(stillPaused.ticks - paused.ticks <= 1, `${stillPaused.ticks - paused.ticks} ticks while paused`);
  assert.ok(resumed.ticks > stillPaused.ticks, 'the ticks go on after the pause');

  // Ctrl+F6: the CRT look, drawn at the picture's size on screen.
  await page.keyboard.down('Control');
  await page.keyboard.press('F6');
  await page.keyboard.up('Control');
  await page.waitForFunction((w) => document.getElementById('picture').width === w, { timeout: 5000 }, Math.round(box.width));
  await page.screenshot({ path: path.join(shots, 'crt.png') });
  await page.click('#crt');
  await page.waitForFunction(() => document.getElementById('picture').width % 320 === 0, { timeout: 5000 });

  // In a tab behind another the show keeps its time.
  const other = await session.open('?mode=fast&keys=0:01');
  await other.bringToFront();
  const hiddenFrom = await stats(page);
  await sleep(2000);
  const hiddenTo = await stats(page);
  assert.equal(await page.evaluate('document.visibilityState'), 'hidden');
  const hiddenTicks = hiddenTo.ticks - hiddenFrom.ticks;
  assert.ok(hiddenTicks >= ((hiddenTo.at - hiddenFrom.at) / 1000) * 59, `${hiddenTicks} ticks in a hidden tab`);
  await other.close();
  await page.bringToFront();

  // The first page is up: Space cuts it short.
  await page.keyboard.down('Space');
  await sleep(60);
  await page.keyboard.up('Space');
  await sleep(1500);
  await page.keyboard.press('Escape');
  const result = await resultOf(page, 10000);
  assert.equal(result.exitCode, 0);
  assert.equal(await page.$eval('#ended', (e) => e.hidden), false);
  assert.match(await page.$eval('#ended', (e) => e.textContent), /The show has ended/);
  await page.screenshot({ path: path.join(shots, 'ended.png') });

  // The keys the show took: Space's press and release, then Esc (and, if
  // it came before the show was gone, Esc's release).
  const keys = result.keys.split(',');
  assert.deepEqual(
    keys.map((k) => k.split(':')[1]).slice(0, 3),
    ['39', 'B9', '01'],
  );
  const escOnly = keys.filter((k) => /:(01|81)$/.test(k)).join(',');
  // The same run natively: as long as the page's, and unlike the run with
  // Esc alone, whose first page held on.
  const [withSpace, withEscOnly] = await Promise.all([
    nativeCapture(['--keys', result.keys]),
    nativeCapture(['--keys', escOnly]),
  ]);
  assert.equal(withSpace.frames, result.frames);
  assert.notEqual(withSpace.digests.frames, withEscOnly.digests.frames);

  // Played again from the start, and ended again.
  await page.evaluate('window.showResult = undefined');
  await page.click('#again');
  await page.waitForFunction('window.showStats.ticks > 30', { polling: 20, timeout: 10000 });
  await page.keyboard.press('Escape');
  const again = await resultOf(page, 10000);
  assert.equal(again.exitCode, 0);
  assert.ok(again.frames > 0 && again.frames < 300, `${again.frames} frames the second time`);
  assert.deepEqual(page.errors, []);
  await page.close();
});
