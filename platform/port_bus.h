// SPDX-License-Identifier: GPL-2.0-or-later
// The I/O port bus: each port belongs to at most one device, and a test can
// watch every access in order.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace platform {

// A device that answers on the bus.
class PortDevice {
  public:
    virtual ~PortDevice() = default;
    virtual uint8_t readPort(uint16_t port) = 0;
    virtual void writePort(uint16_t port, uint8_t value) = 0;
};

// One access as the bus saw it.
struct PortAccess {
    enum class Kind : uint8_t { In, Out };
    Kind kind;
    uint16_t port;
    uint8_t value;
    bool operator==(const PortAccess&) const = default;
};

class PortBus;

// Ownership of a range of ports; the ports are released when it goes.
class PortClaim {
  public:
    PortClaim() = default;
    PortClaim(PortBus& bus, uint16_t first, uint16_t count, PortDevice& device);
    PortClaim(PortClaim&& other) noexcept;
    PortClaim& operator=(PortClaim&& other) noexcept;
    PortClaim(const PortClaim&) = delete;
    PortClaim& operator=(const PortClaim&) = delete;
    ~PortClaim();

  private:
    void release();
    PortBus* bus_ = nullptr;
    uint16_t first_ = 0;
    uint16_t count_ = 0;
};

class PortBus {
  public:
    PortBus();

    // A read of a port nobody owns gives FFh.
    uint8_t read(uint16_t port);
    // A write to a port nobody owns is lost.
    void write(uint16_t port, uint8_t value);

    // Every access from now on is appended to log, until detachRecorder.
    void attachRecorder(std::vector<PortAccess>* log) { recorder_ = log; }
    void detachRecorder() { recorder_ = nullptr; }

  private:
    friend class PortClaim;
    std::array<PortDevice*, 65536> owners_;
    std::vector<PortAccess>* recorder_ = nullptr;
};

} // namespace platform
