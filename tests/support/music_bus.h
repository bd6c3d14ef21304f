// SPDX-License-Identifier: GPL-2.0-or-later
// Reads the music's traffic back off a port bus log: chip writes (each checked
// to be the register, 6 delay reads, the value, 35 delay reads), MIDI bytes
// and MPU-401 status reads.
#pragma once

#include "platform/opl2.h"
#include "platform/port_bus.h"
#include "tests/support/recorders.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace music_bus {

// Each function walks a recorded port log once from front to back and picks accesses out by port
// and direction, leaving the log unchanged. Only the chip reader also checks the accesses around a
// match; the MPU-401 readers take theirs wherever they stand.
constexpr auto In = platform::PortAccess::Kind::In;
constexpr auto Out = platform::PortAccess::Kind::Out;

inline std::vector<OplWrite> oplWrites(const std::vector<platform::PortAccess>& log) {
    std::vector<OplWrite> writes;
    for (std::size_t at = 0; at < log.size(); ++at) {
        if (log[at].port != 0x388 || log[at].kind != Out) {
            continue;
        }
        // A log that ends inside the run counts as a failed run, so nothing is read past its end.
        const auto delays = [&](std::size_t from, std::size_t count) {
            for (std::size_t i = 0; i < count; ++i) {
                if (from + i >= log.size() || log[from + i].port != 0x3C0 ||
                    log[from + i].kind != In) {
                    return false;
                }
            }
            return true;
        };
        // With the register at access 100, the delays are 101-106, the value 107 and the delays
        // 108-142.
        const bool shaped = delays(at + 1, 6) && at + 7 < log.size() && log[at + 7].port == 0x389 &&
                            log[at + 7].kind == Out && delays(at + 8, 35);
        EXPECT_TRUE(shaped) << "chip write " << writes.size() << " at access " << at
                            << " is not register, 6 delay reads, value, 35 delay reads";
        // The expectation fails the test without ending it, so the caller still gets the writes
        // before the broken one.
        if (!shaped) {
            return writes;
        }
        writes.push_back({log[at].value, log[at + 7].value});
        // 42 accesses follow the register; the loop's own step then lands on the next one, 100 to
        // 143.
        at += 42;
    }
    return writes;
}

inline std::vector<uint8_t> midiBytes(const std::vector<platform::PortAccess>& log) {
    std::vector<uint8_t> bytes;
    for (const platform::PortAccess& a : log) {
        if (a.port == 0x330 && a.kind == Out) {
            bytes.push_back(a.value);
        }
    }
    return bytes;
}

inline std::size_t statusReads(const std::vector<platform::PortAccess>& log) {
    std::size_t reads = 0;
    for (const platform::PortAccess& a : log) {
        // Commands written to the same port are not counted.
        reads += a.port == 0x331 && a.kind == In;
    }
    return reads;
}

// The accesses to the MPU-401's two ports only, in order.
inline std::vector<platform::PortAccess> mpuAccesses(const std::vector<platform::PortAccess>& log) {
    std::vector<platform::PortAccess> found;
    for (const platform::PortAccess& a : log) {
        if (a.port == 0x330 || a.port == 0x331) {
            found.push_back(a);
        }
    }
    return found;
}

} // namespace music_bus
