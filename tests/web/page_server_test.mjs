// SPDX-License-Identifier: GPL-2.0-or-later
// The page's server hands out files of its folder and nothing else.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { fileFor } from '../../host/web/page_server.mjs';

test('request paths name files inside the folder only', () => {
  const cases = [
    ['/', '/srv/page/index.html'],
    ['/show.wasm?v=2', '/srv/page/show.wasm'],
    ['/fluidsynth/LICENSE', '/srv/page/fluidsynth/LICENSE'],
    ['/a%20b.js', '/srv/page/a b.js'],
    // Dots and encoded dots climb no higher than the folder itself.
    ['/../../etc/passwd', '/srv/page/etc/passwd'],
    ['/%2e%2e/%2e%2e/etc/passwd', '/srv/page/etc/passwd'],
    ['/fluidsynth/../../x', '/srv/page/x'],
    ['/%E0%A4%A', null],
    ['/x%00.js', null],
  ];
  for (const [request, file] of cases) {
    assert.equal(fileFor('/srv/page', request), file, request);
  }
});
