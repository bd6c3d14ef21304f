// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/video/x11_geometry.h"

#include <SDL2/SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace host::live {

namespace {

// A window manager of the freedesktop.org kind announces itself on the root
// window; SDL's full screen goes through such a one.
bool windowManagerRunning(Display* display) {
    // True asks only for an existing atom: if no client ever made it, no manager has announced
    // itself.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == 0) {
        return false;
    }
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                          XA_WINDOW, &type, &format, &items, &after, &data);
    // A missing property still returns Success, but with no type and no items, so all three are
    // checked.
    const bool present = status == Success && type == XA_WINDOW && items == 1;
    if (data) {
        XFree(data);
    }
    return present;
}

} // namespace

bool fitWindowWithoutManager(SDL_Window* window, bool fullscreen, int width, int height) {
    SDL_SysWMinfo info;
    // SDL fills in info only if it carries the caller's SDL version.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return false;
    }
    Display* display = info.info.x11.display;
    if (windowManagerRunning(display)) {
        return false;
    }
    // Stands in if the display's bounds cannot be had: the window then goes to 0,0 at the size
    // asked for.
    SDL_Rect bounds{0, 0, width, height};
    SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &bounds);
    if (fullscreen) {
        XMoveResizeWindow(display, info.info.x11.window, bounds.x, bounds.y, unsigned(bounds.w),
                          unsigned(bounds.h));
        XRaiseWindow(display, info.info.x11.window);
    } else {
        // A 640x480 window on a 1920x1080 display at 0,0 lands at 640,300.
        XMoveResizeWindow(display, info.info.x11.window, bounds.x + (bounds.w - width) / 2,
                          bounds.y + (bounds.h - height) / 2, unsigned(width), unsigned(height));
    }
    // Xlib buffers requests; without the flush the move could wait until something else talks to
    // the server.
    XFlush(display);
    return true;
}

#else

bool fitWindowWithoutManager(SDL_Window*, bool, int, int) {
    return false;
}

#endif

} // namespace host::live
