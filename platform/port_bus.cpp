// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/port_bus.h"

#include <stdexcept>
#include <utility>

namespace platform {

// Routes port accesses through a table holding one owner pointer per port, which PortClaim objects
// fill and empty. A read or write looks up the owner and forwards to it, and with a recorder
// attached also logs the access. Claims keep a plain pointer to the bus, so the bus must outlive
// them.
PortBus::PortBus() {
    owners_.fill(nullptr);
}

uint8_t PortBus::read(uint16_t port) {
    PortDevice* owner = owners_[port];
    const uint8_t value = owner ? owner->readPort(port) : 0xFF;
    if (recorder_) {
        recorder_->push_back(PortAccess{PortAccess::Kind::In, port, value});
    }
    return value;
}

void PortBus::write(uint16_t port, uint8_t value) {
    if (recorder_) {
        // Logged before the device acts, so accesses made from inside writePort come later in the
        // log.
        recorder_->push_back(PortAccess{PortAccess::Kind::Out, port, value});
    }
    if (PortDevice* owner = owners_[port]) {
        owner->writePort(port, value);
    }
}

PortClaim::PortClaim(PortBus& bus, uint16_t first, uint16_t count, PortDevice& device)
    : bus_(&bus), first_(first), count_(count) {
    // The 32-bit counter lets a range end at port 65,535, where a 16-bit one would wrap.
    for (uint32_t p = first; p < uint32_t{first} + count; ++p) {
        if (bus.owners_[p] != nullptr) {
            throw std::logic_error("port claimed twice");
        }
        bus.owners_[p] = &device;
    }
}

PortClaim::PortClaim(PortClaim&& other) noexcept
    : bus_(std::exchange(other.bus_, nullptr)), first_(other.first_), count_(other.count_) {}

PortClaim& PortClaim::operator=(PortClaim&& other) noexcept {
    if (this != &other) {
        // Frees the ports held so far, which no claim would release once the range is overwritten.
        release();
        bus_ = std::exchange(other.bus_, nullptr);
        first_ = other.first_;
        count_ = other.count_;
    }
    return *this;
}

PortClaim::~PortClaim() {
    release();
}

void PortClaim::release() {
    if (bus_) {
        for (uint32_t p = first_; p < uint32_t{first_} + count_; ++p) {
            bus_->owners_[p] = nullptr;
        }
        bus_ = nullptr;
    }
}

} // namespace platform
