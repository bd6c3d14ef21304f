// SPDX-License-Identifier: GPL-2.0-or-later
// The web page's figures in one Markdown table (docs/web.md): its size
// gzipped without the SoundFont, the SoundFont's, the whole show in
// mode=fast against the native capture, and 20 s live: the main thread's
// busy share, frames a second, underruns, and the click to the first frame.
//   SHOW_WEB_PAGE=build/web SHOW_WEB_NPM=build-web/npm SHOW_BINARY=build/show node web_bench.mjs
import { execFile } from 'node:child_process';
import { mkdtemp, readdir, readFile, rm, stat } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { gzipSync } from 'node:zlib';
import { openSession, resultOf } from '../../tests/web/page.mjs';

const PAGE_BUDGET_BYTES = 500 * 1024;
const SOUNDFONT_BUDGET_BYTES = 10 * 1024 * 1024;
const LIVE_SECONDS = Number(process.env.LIVE_SECONDS ?? 20);
const root = process.env.SHOW_WEB_PAGE;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const rows = [];
const row = (figure, measured, goal = '', ok = true) => rows.push({ figure, measured, goal, ok });

async function filesUnder(folder) {
  const found = [];
  for (const entry of await readdir(folder, { withFileTypes: true })) {
    const file = path.join(folder, entry.name);
    found.push(...(entry.isDirectory() ? await filesUnder(file) : [file]));
  }
  return found;
}

// Sizes: every file the page loads, each gzipped as a server would send it.
let gzipped = 0;
for (const file of await filesUnder(root)) {
  if (path.basename(file) !== 'soundfont.sf2' && path.extname(file) !== '') {
    gzipped += gzipSync(await readFile(file), { level: 9 }).length;
  }
}
row('the page gzipped, without the SoundFont', `${(gzipped / 1024).toFixed(0)} KB`, 'at most 500 KB', gzipped <= PAGE_BUDGET_BYTES);
const soundfont = (await stat(path.join(root, 'soundfont.sf2'))).size;
row('the SoundFont (the tune\'s notes cut from FluidR3_GM)', `${(soundfont / 1048576).toFixed(2)} MB`, 'at most 10 MB',
    soundfont <= SOUNDFONT_BUDGET_BYTES);

// The whole show in virtual time: the native capture, then the page.
const started = process.hrtime.bigint();
const folder = await mkdtemp(path.join(os.tmpdir(), 'show-web-bench-'));
await promisify(execFile)(process.env.SHOW_BINARY, ['--capture', folder]);
const nativeSeconds = Number(process.hrtime.bigint() - started) / 1e9;
await rm(folder, { recursive: true, force: true });
const session = await openSession();
try {
  for (const sound of ['fm', 'both']) {
    const page = await session.open(`?mode=fast&sound=${sound}`);
    const opened = Date.now();
    await resultOf(page, 600000);
    const total = (Date.now() - opened) / 1000;
    const run = Number((await page.$eval('#progress', (e) => e.textContent)).match(/in ([\d.]+) s/)[1]);
    row(`mode=fast, the whole show${sound === 'both' ? ' with sound=both' : ''}: the run (with the page's loading)`,
        `${run.toFixed(1)} s (${total.toFixed(1)} s)`, '', true);
    await page.close();
  }
  row('the native capture of the same run (`show --capture`, with audio)', `${nativeSeconds.toFixed(1)} s`, '', true);

  // Live: a click, then LIVE_SECONDS of the show.
  const page = await session.open('', { viewport: { width: 1280, height: 1000 } });
  await page.waitForSelector('#cover:not([hidden])');
  const cdp = await page.createCDPSession();
  await cdp.send('Performance.enable');
  const busy = async () => {
    const { metrics } = await cdp.send('Performance.getMetrics');
    const get = (name) => metrics.find((m) => m.name === name).value;
    return { task: get('TaskDuration'), at: get('Timestamp') };
  };
  const clicked = Date.now();
  await page.click('#cover');
  await page.waitForFunction('window.showStats.framesShown > 0', { polling: 5 });
  const firstFrameMs = Date.now() - clicked;
  await sleep(100);
  const [b0, s0] = [await busy(), await page.evaluate('({ ...window.showStats, at: performance.now() })')];
  await sleep(LIVE_SECONDS * 1000);
  const [b1, s1] = [await busy(), await page.evaluate('({ ...window.showStats, at: performance.now() })')];
  const share = (100 * (b1.task - b0.task)) / (b1.at - b0.at);
  const fps = ((s1.framesShown - s0.framesShown) * 1000) / (s1.at - s0.at);
  row(`live, ${LIVE_SECONDS} s: the page's main thread busy (tasks' time over wall time)`, `${share.toFixed(1)}%`, '', true);
  row(`live, ${LIVE_SECONDS} s: frames shown a second`, fps.toFixed(2), 'at least 29.5', fps >= 29.5);
  row(`live, ${LIVE_SECONDS} s: audio underruns after the first 100 ms`, String(s1.audioUnderruns - s0.audioUnderruns), 'none',
      s1.audioUnderruns === s0.audioUnderruns);
  row('live: the click on the cover to the first frame on the canvas', `${firstFrameMs} ms`, '', true);
  await page.close();
} finally {
  await session.close();
}

console.log('| web page figure | measured | goal | |');
console.log('|---|---|---|---|');
for (const r of rows) {
  console.log(`| ${r.figure} | ${r.measured} | ${r.goal} | ${r.goal ? (r.ok ? 'met' : '**missed**') : ''} |`);
}
