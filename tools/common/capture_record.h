// SPDX-License-Identifier: GPL-2.0-or-later
// One record of a capture's files of fixed-size records (frames.raw,
// palettes.raw), for the tools that read a capture back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

// Record index of the file at path, each record size bytes; throws with a
// readable reason when the file is missing or too short.
inline std::vector<uint8_t> readRecord(const std::string& path, std::size_t size, long index) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot open " + path);
    }
    in.seekg(static_cast<std::streamoff>(size) * index);
    std::vector<uint8_t> record(size);
    in.read(reinterpret_cast<char*>(record.data()), static_cast<std::streamsize>(size));
    if (in.gcount() != static_cast<std::streamsize>(size)) {
        throw std::runtime_error(path + " has no frame " + std::to_string(index));
    }
    return record;
}
