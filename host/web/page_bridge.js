// SPDX-License-Identifier: GPL-2.0-or-later
// The C++ side's calls to the page (page_bridge.h), each handed to the
// controller the page gave the module as Module.page (show_page.js).
mergeInto(LibraryManager.library, {
  page_wait: function (timeoutMs) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.page.wait(timeoutMs, wakeUp);
    });
  },
  page_breathe: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.page.breathe(wakeUp);
    });
  },
  page_heard_samples: function () {
    return Module.page.heardSamples();
  },
  page_post_audio: function (samples, frames, firstSample) {
    Module.page.postAudio(HEAP16.slice(samples >> 1, (samples >> 1) + 2 * frames), firstSample);
  },
  page_publish_frame: function (rgba, width, height, dueSample) {
    Module.page.publishFrame(HEAPU8.slice(rgba, rgba + 4 * width * height), width, height,
                             dueSample);
  },
  page_midi: function (bytes, count, sample) {
    Module.page.midi(HEAPU8.slice(bytes, bytes + count), sample);
  },
  page_set_paused: function (paused) {
    Module.page.setPaused(paused !== 0);
  },
  page_say: function (line) {
    Module.page.say(UTF8ToString(line));
  },
  page_result: function (json) {
    Module.page.result(JSON.parse(UTF8ToString(json)));
  },
  page_progress: function (frames, expectedFrames) {
    Module.page.progress(frames, expectedFrames);
  },
});
