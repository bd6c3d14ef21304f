// SPDX-License-Identifier: GPL-2.0-or-later
// The built page ($SHOW_WEB_PAGE) served on 127.0.0.1 and opened in headless
// Chromium, for the page's tests.
import { launchBrowser } from './browser.mjs';
import { serve } from '../../host/web/page_server.mjs';

export async function openSession() {
  const server = await serve(process.env.SHOW_WEB_PAGE, 0);
  const chromium = await launchBrowser();
  const base = `http://127.0.0.1:${server.address().port}/`;
  return {
    // A new tab at the page with this query; its script errors are kept.
    // refuse: the names of files the page's requests for fail; spoil: the
    // names of files the page is given other bytes for.
    async open(query = '', { viewport = { width: 1280, height: 1000 }, refuse = [], spoil = [] } = {}) {
      const page = await chromium.browser.newPage();
      await page.setViewport(viewport);
      page.errors = [];
      page.on('pageerror', (error) => page.errors.push(error.message));
      if (refuse.length > 0 || spoil.length > 0) {
        await page.setRequestInterception(true);
        page.on('request', (request) => {
          const name = new URL(request.url()).pathname.split('/').pop();
          if (refuse.includes(name)) {
            request.abort();
          } else if (spoil.includes(name)) {
            request.respond({ status: 200, contentType: 'application/octet-stream', body: 'RIFF spoilt' });
          } else {
            request.continue();
          }
        });
      }
      await page.goto(base + query);
      return page;
    },
    async close() {
      await chromium.close();
      await new Promise((resolve) => server.close(resolve));
    },
  };
}

// window.showResult once the show has ended.
export async function resultOf(page, timeoutMs) {
  await page.waitForFunction('window.showResult !== undefined', { timeout: timeoutMs, polling: 100 });
  return page.evaluate('window.showResult');
}
