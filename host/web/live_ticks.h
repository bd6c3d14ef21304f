// SPDX-License-Identifier: GPL-2.0-or-later
// The live page's side of the show's waits: at the start of each frame
// wait the finished frame goes to the page, to be shown when its tick is
// heard; then the show sleeps (the browser has its turn) until the sound
// pump has run the next tick. The page's keys reach the show from here.
#pragma once

#include "host/app/key_script.h"
#include "host/web/page_keys.h"
#include "host/web/page_picture.h"
#include "host/web/sound_pump.h"
#include "platform/frame_boundary.h"
#include "platform/machine.h"
#include "platform/tick_source.h"

#include <cstdint>
#include <string>
#include <vector>

namespace host::web {

class LiveTicks : public platform::TickSource {
  public:
    // The audio worklet is kept this far ahead of what has been heard: the
    // main thread may be busy for a while (a garbage collection, a
    // drawing) before it can run the next ticks.
    static constexpr uint32_t LEAD_SAMPLES = 4800; // 100 ms

    LiveTicks(platform::Machine& machine, SoundPump& pump, PagePicture& picture,
              std::vector<app::ScriptedKey> keys);
    ~LiveTicks() override;
    LiveTicks(const LiveTicks&) = delete;
    LiveTicks& operator=(const LiveTicks&) = delete;

    void idleUntilTick() override;

    // The page's key events; key down returns the page's own key, if it was one.
    PageKey keyDown(const char* code, bool repeat);
    void keyUp(const char* code);
    void focusLost() { keys_.focusLost(); }
    // The show is to end, as Esc ends it (the page was asked to stop).
    void stop() { stopWanted_ = true; }
    void togglePause();
    bool paused() const { return paused_; }

    uint32_t frames() const { return frames_; }
    // The run's key events as a keys= script ("F:CODE,..."), in the frames
    // the show took them in: the same script in virtual time plays the same run.
    const std::string& keyScript() const { return keyScript_; }
    uint64_t ticks() const { return pump_.ticks(); }

  private:
    void sendToShow(uint8_t code);
    bool keyEvent(uint8_t code);

    platform::Machine& machine_;
    platform::FrameBoundary frameBoundary_;
    SoundPump& pump_;
    PagePicture& picture_;
    PageKeys keys_;
    app::KeyScript script_;
    uint32_t frames_ = 0;
    uint64_t frameDue_ = 0;
    bool paused_ = false;
    bool stopWanted_ = false;
    bool stopSent_ = false;
    std::string keyScript_;
};

} // namespace host::web
