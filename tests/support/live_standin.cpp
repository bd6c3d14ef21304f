// A small program in the show's place for the live host's window tests and
// its benchmark, until the scenes exist: it starts up the way the show does
// (mode 13h, a palette, a chord on the FM chip, the timer, IRQ1 masked),
// draws a known picture with a moving band, and waits frame after frame
// until Esc, or for LIVE_STANDIN_FRAMES frames. Takes the show's options.
//
// The picture: rows 0-99 colour 1 (DAC 63,0,0), rows 100-199 colour 2
// (DAC 32,63,0), and a band of colour 3 (0,0,63) over rows 150-169 that moves
// right by 4 pixels a frame.
#include "host/live/live_host.h"
#include "host/options.h"
#include "platform/pc.h"
#include "raster/layer.h"
#include "show/frame_clock.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint16_t PIC_MASK_PORT = 0x21;
constexpr uint8_t KEYBOARD_IRQ_BIT = 0x02;

void dacEntry(uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
    disableInterrupts();
    outPort(0x3C8, index);
    outPort(0x3C9, r);
    outPort(0x3C9, g);
    outPort(0x3C9, b);
    enableInterrupts();
}

void opl(uint8_t reg, uint8_t value) {
    outPort(0x388, reg);
    outPort(0x389, value);
}

// A soft organ chord on channels 0-2, held for the whole run.
void startChord() {
    const uint8_t fnumLow[3] = {0x41, 0x81, 0xB0};
    const uint8_t operators[3] = {0x00, 0x01, 0x02};
    for (int c = 0; c < 3; ++c) {
        const uint8_t o = operators[c];
        opl(0x20 + o, 0x01);
        opl(0x23 + o, 0x01);
        opl(0x40 + o, 0x3F);
        opl(0x43 + o, 0x10);
        opl(0x60 + o, 0xF0);
        opl(0x63 + o, 0xF0);
        opl(0x80 + o, 0x00);
        opl(0x83 + o, 0x00);
        opl(0xC0 + c, 0x01);
        opl(0xA0 + c, fnumLow[c]);
        opl(0xB0 + c, 0x31);
    }
}

void stopChord() {
    for (int c = 0; c < 3; ++c) {
        opl(0xB0 + c, 0x00);
    }
}

void drawFrame(uint8_t* screen, uint32_t frame) {
    std::memset(screen, 1, 320 * 100);
    std::memset(screen + 320 * 100, 2, 320 * 100);
    const uint32_t bandX = (frame * 4) % 320;
    for (int y = 150; y < 170; ++y) {
        for (uint32_t x = bandX; x < bandX + 40 && x < 320; ++x) {
            screen[y * 320 + x] = 3;
        }
    }
}

int standIn() {
    const char* limitText = std::getenv("LIVE_STANDIN_FRAMES");
    const uint32_t limit =
        limitText ? static_cast<uint32_t>(std::strtoul(limitText, nullptr, 10)) : 0;

    setGraphicsMode();
    dacEntry(1, 63, 0, 0);
    dacEntry(2, 32, 63, 0);
    dacEntry(3, 0, 0, 63);
    startChord();
    installTimer();
    outPort(PIC_MASK_PORT, inPort(PIC_MASK_PORT) | KEYBOARD_IRQ_BIT);

    for (uint32_t frame = 0; !quitRequested && (limit == 0 || frame < limit); ++frame) {
        drawFrame(displayMemory(), frame);
        waitFrame();
    }

    outPort(PIC_MASK_PORT, inPort(PIC_MASK_PORT) & ~KEYBOARD_IRQ_BIT & 0xFF);
    removeTimer();
    stopChord();
    setTextMode();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    std::string error;
    if (!parseCommandLine(argc, argv, options, error)) {
        std::fprintf(stderr, "live_standin: %s\n", error.c_str());
        return EXIT_USAGE;
    }
    return runLive(options, standIn);
}
