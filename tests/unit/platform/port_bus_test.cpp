// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/machine.h"
#include "platform/port_bus.h"
#include "tests/support/recorders.h"

#include <gtest/gtest.h>

#include <stdexcept>

using platform::Machine;
using platform::PortAccess;

// Fixes what the port bus does with and without an owner: an unclaimed read gives FFh, an
// unclaimed write goes nowhere, and a claim routes its range to a device until its scope ends. The
// recorder sees unowned accesses too, and logs a read together with the value it returned.
TEST(PortBus, UnownedPortsReadFFAndRecordEveryAccessInOrder) {
    Machine m;
    PortRecorder recorder(m.bus());
    EXPECT_EQ(m.bus().read(0x2F8), 0xFF);
    m.bus().write(0x2F8, 0x12); // lost
    m.bus().write(0x3C8, 7);
    const std::vector<PortAccess> expected{{PortAccess::Kind::In, 0x2F8, 0xFF},
                                           {PortAccess::Kind::Out, 0x2F8, 0x12},
                                           {PortAccess::Kind::Out, 0x3C8, 7}};
    EXPECT_EQ(recorder.log, expected);
}

TEST(PortBus, ClaimReleasesItsPortsWhenItGoes) {
    platform::PortBus bus;
    struct Answer : platform::PortDevice {
        uint8_t readPort(uint16_t) override { return 0x42; }
        void writePort(uint16_t, uint8_t) override {}
    } device;
    {
        platform::PortClaim claim(bus, 0x300, 2, device);
        EXPECT_EQ(bus.read(0x301), 0x42);
        // The claim above covers 300h and 301h, so a one-port claim that touches only its end is
        // refused too, even for the same device.
        EXPECT_THROW(platform::PortClaim(bus, 0x301, 1, device), std::logic_error);
    }
    EXPECT_EQ(bus.read(0x301), 0xFF);
}
