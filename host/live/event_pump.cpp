// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/event_pump.h"

#include <SDL2/SDL.h>

namespace host::live {

bool EventPump::pump(LiveWindow& window, const platform::Vga& vga) {
    // The queue has to be filled before focusLossQueued() peeks into it, and the answer set before
    // the loop hands any key release to keys_.
    SDL_PumpEvents();
    keys_.setLosingFocus(focusLossQueued());
    bool quit = false;
    bool redraw = false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            quit = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                quit = true;
            } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                       e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                redraw = true;
            }
            break;
        case SDL_KEYDOWN: {
            // keyDown() sends the show's scan codes itself and returns only what the host must act
            // on, so None needs nothing more here.
            const HostKey host = keys_.keyDown(e.key.keysym.scancode, e.key.repeat != 0);
            switch (host) {
            case HostKey::None:
                break;
            case HostKey::Fullscreen:
                window.toggleFullscreen();
                break;
            case HostKey::CrtLook:
                window.toggleLook();
                redraw = true;
                break;
            case HostKey::Pause:
            case HostKey::Screenshot:
            case HostKey::KeysHelp:
            case HostKey::Mute:
                hostKey_(host);
                break;
            }
            break;
        }
        case SDL_KEYUP:
            keys_.keyUp(e.key.keysym.scancode);
            break;
        case SDL_RENDER_DEVICE_RESET:
            // A device reset loses the textures themselves, so they are made again before drawing.
            // A targets reset loses only their contents, and a redraw is enough.
            window.rebuild();
            redraw = true;
            break;
        case SDL_RENDER_TARGETS_RESET:
            redraw = true;
            break;
        default:
            break;
        }
    }
    keys_.setLosingFocus(false);
    // Drawing waits until the queue is empty, so a burst of resize events costs one present.
    if (redraw) {
        window.present(vga.memory(), vga.dac());
    }
    return quit;
}

// SDL reports a focus loss after the releases it makes up for the keys
// still held, so look ahead in the queue.
bool EventPump::focusLossQueued() {
    SDL_Event events[32];
    // Peeking leaves the events queued for the loop in pump(). Only the first 32 window events are
    // looked at, and an error, a negative count, reads as no focus loss.
    const int n = SDL_PeepEvents(events, 32, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
    for (int i = 0; i < n; ++i) {
        if (events[i].window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            return true;
        }
    }
    return false;
}

} // namespace host::live
