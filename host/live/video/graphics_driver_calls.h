// SPDX-License-Identifier: GPL-2.0-or-later
// A stretch of calls into the graphics card's driver. Mesa's software driver
// keeps a few blocks it never frees, and SDL unloads it with the window, so
// by the leak check at exit its frames have no names a suppression could
// match: in the sanitizer build what the driver allocates on this thread
// during such a stretch is left out of the check. Elsewhere it does nothing.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace host::live {

class GraphicsDriverCalls {
  public:
    GraphicsDriverCalls() {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_disable();
#endif
    }
    ~GraphicsDriverCalls() {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_enable();
#endif
    }
    GraphicsDriverCalls(const GraphicsDriverCalls&) = delete;
    GraphicsDriverCalls& operator=(const GraphicsDriverCalls&) = delete;
};

} // namespace host::live
