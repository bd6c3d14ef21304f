// SPDX-License-Identifier: GPL-2.0-or-later
// A private X server (Xvfb) for window tests, and what a test does with it:
// find a window by its title, read its pixels, type a key, ask it to close.
#pragma once

#include "tests/support/child_process.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
// Xlib's None and Bool would clash with GoogleTest's.
#undef None
#undef Bool

#include <cstdint>
#include <cstring>
#include <string>

class Xvfb {
  public:
    // The screen is 1280x1024 at 24 bits, so the default window is 4x.
    static constexpr int SCREEN_WIDTH = 1280;
    static constexpr int SCREEN_HEIGHT = 1024;

    Xvfb() {
        const std::string program = findProgram("Xvfb");
        if (program.empty()) {
            return;
        }
        int fds[2];
        if (pipe(fds) != 0) {
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const std::string screen =
                std::to_string(SCREEN_WIDTH) + "x" + std::to_string(SCREEN_HEIGHT) + "x24";
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 2);
            execl(program.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
                  "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // The server writes its display number once it takes connections.
        char buffer[32] = {};
        std::size_t got = 0;
        while (got < sizeof buffer - 1) {
            const ssize_t n = read(fds[0], buffer + got, sizeof buffer - 1 - got);
            if (n <= 0 || std::strchr(buffer, '\n')) {
                break;
            }
            got += std::size_t(n);
        }
        close(fds[0]);
        if (std::strchr(buffer, '\n')) {
            display_ = ":" + std::string(buffer, std::strcspn(buffer, "\n"));
        }
    }

    ~Xvfb() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    static bool installed() { return !findProgram("Xvfb").empty(); }
    // ":N", or empty when the server did not start.
    const std::string& display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

class XClient {
  public:
    explicit XClient(const std::string& display) : d_(XOpenDisplay(display.c_str())) {
        // A window can go between finding it and looking at it; that is no
        // reason to end the test process.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~XClient() {
        if (d_) {
            XCloseDisplay(d_);
        }
    }
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool connected() const { return d_ != nullptr; }
    Display* display() const { return d_; }

    // A mapped top-level window with this title, or 0.
    Window findWindow(const std::string& title) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (!XQueryTree(d_, DefaultRootWindow(d_), &root, &parent, &children, &count)) {
            return 0;
        }
        for (unsigned i = 0; i < count && !found; ++i) {
            char* name = nullptr;
            XWindowAttributes a{};
            if (XGetWindowAttributes(d_, children[i], &a) && a.map_state == IsViewable &&
                XFetchName(d_, children[i], &name) && name) {
                if (title == name) {
                    found = children[i];
                }
            }
            if (name) {
                XFree(name);
            }
        }
        if (children) {
            XFree(children);
        }
        return found;
    }

    bool size(Window w, int& width, int& height) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(d_, w, &a)) {
            return false;
        }
        width = a.width;
        height = a.height;
        return true;
    }

    // The pixel as the screen shows it; nothing if the window is gone.
    std::optional<Rgb> pixel(Window w, int x, int y) {
        XImage* image = XGetImage(d_, w, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) {
            return std::nullopt;
        }
        const unsigned long p = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return Rgb{int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)};
    }

    // A key as the X server would report it to the focused window.
    void key(Window w, KeySym key, bool press) {
        XSetInputFocus(d_, w, RevertToParent, CurrentTime);
        XEvent e{};
        e.xkey.type = press ? KeyPress : KeyRelease;
        e.xkey.display = d_;
        e.xkey.window = w;
        e.xkey.root = DefaultRootWindow(d_);
        e.xkey.same_screen = True;
        e.xkey.keycode = XKeysymToKeycode(d_, key);
        e.xkey.time = CurrentTime;
        XSendEvent(d_, w, True, press ? KeyPressMask : KeyReleaseMask, &e);
        XFlush(d_);
    }
    void pressAndRelease(Window w, KeySym k) {
        key(w, k, true);
        key(w, k, false);
    }

    // What a window manager sends when the user clicks the close button.
    void askToClose(Window w) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(d_, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(XInternAtom(d_, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d_, w, False, NoEventMask, &e);
        XFlush(d_);
    }

  private:
    Display* d_;
};
