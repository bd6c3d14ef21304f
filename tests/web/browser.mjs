// SPDX-License-Identifier: GPL-2.0-or-later
// Headless Chromium for the page's tests, driven by puppeteer-core: the
// browser on PATH (or $CHROMIUM), a fresh profile, nothing fetched from
// outside, and no sandbox only where it cannot run, as root.
import { mkdtemp, rm } from 'node:fs/promises';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';

// npm installed it into the build folder (SHOW_WEB_NPM), not beside the tests.
const require = createRequire(path.resolve(process.env.SHOW_WEB_NPM ?? '.', 'package.json'));
const puppeteer = require('puppeteer-core');

export async function launchBrowser() {
  const profile = await mkdtemp(path.join(os.tmpdir(), 'show-web-profile-'));
  const args = [
    '--headless',
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    `--user-data-dir=${profile}`,
    // No sound card on a test machine: Chromium's own fake output keeps time.
    '--autoplay-policy=no-user-gesture-required',
  ];
  if (process.getuid?.() === 0) {
    args.push('--no-sandbox');
  }
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    // --headless is among args, as given.
    headless: false,
    args,
  });
  return {
    browser,
    async close() {
      await browser.close();
      await rm(profile, { recursive: true, force: true });
    },
  };
}
