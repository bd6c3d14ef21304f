// SPDX-License-Identifier: GPL-2.0-or-later
// One record of a capture's files of fixed-size records (frames.raw,
// palettes.raw), for the tools that read a capture back.
#pragma once

#include "host/files/input_file.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

// Record index of the file at path, each record size bytes; throws with a
// readable reason when the file is missing, not a regular file or too short.
inline std::vector<uint8_t> readRecord(const std::string& path, std::size_t size, long index) {
    host::files::InputFile in;
    std::string reason;
    if (!in.open(path, reason)) {
        throw std::runtime_error("cannot open " + path + ": " + reason);
    }
    std::vector<uint8_t> record(size);
    std::size_t got = 0;
    const auto at = static_cast<off_t>(size) * index;
    while (got < size) {
        const ssize_t n = ::pread(in.fd(), record.data() + got, size - got, at + off_t(got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            throw std::runtime_error("cannot read " + path + ": " + std::strerror(errno));
        }
        if (n == 0) {
            throw std::runtime_error(path + " has no frame " + std::to_string(index));
        }
        got += std::size_t(n);
    }
    return record;
}
