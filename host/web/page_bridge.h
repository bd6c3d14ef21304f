// SPDX-License-Identifier: GPL-2.0-or-later
// What the C++ side asks of the page's script (page_bridge.js, which hands
// each call to the page's controller in show_page.js). The two waits give
// the browser its turn: the show's code is suspended there and resumed
// where it stopped.
#pragma once

#include <cstdint>

extern "C" {
// Until the page has news (audio played, a key, an animation frame) or
// timeoutMs have passed.
void page_wait(int timeoutMs);
// One turn of the browser's event loop, in a run that does not wait.
void page_breathe();
// Samples of the show's sound heard so far: the audio worklet's count once
// it plays, a wall clock at 48 kHz before.
double page_heard_samples();
// frames stereo samples for the audio worklet, the first being sample
// firstSample of the show's sound.
void page_post_audio(const int16_t* samples, uint32_t frames, double firstSample);
// A picture of width x height RGBA pixels, to be shown once sample
// dueSample is heard.
void page_publish_frame(const uint8_t* rgba, int width, int height, double dueSample);
// MIDI bytes that sound at sample, for a Web MIDI output.
void page_midi(const uint8_t* bytes, uint32_t count, double sample);
// The show's time stands still (or goes on): the worklet holds its queue.
void page_set_paused(int paused);
// A line for the person watching.
void page_say(const char* line);
// The run's outcome as JSON: window.showResult.
void page_result(const char* json);
// How far a run in virtual time has come.
void page_progress(uint32_t frames, uint32_t expectedFrames);
}
