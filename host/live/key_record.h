// SPDX-License-Identifier: GPL-2.0-or-later
// --record-keys FILE: every scan code the live run gives the show, written
// as a key script at the frame a capture hands it over (before that frame's
// keyboard poll), so `--capture DIR --keys @FILE` plays exactly what was
// watched. Ctrl+F5's screenshots are noted at their frame as comments. The
// file is made new beside its name at the start and takes the name whole at
// the end, so a run that fails leaves no half a script.
#pragma once

#include "host/files/atomic_file.h"
#include "host/files/output_folder.h"

#include <cstdint>
#include <memory>
#include <string>

namespace host::live {

class KeyRecord {
  public:
    // Throws files::OutputError when FILE cannot be made (or is there and is
    // no regular file: a device or a FIFO is never replaced).
    explicit KeyRecord(const std::string& path);

    // The show's thread at each idle: a frame's wait begins.
    void frameBegins() { ++frame_; }
    // A scan code went to the keyboard controller.
    void key(uint8_t code);
    void screenshot();
    // Writes the script under its name; throws files::OutputError.
    void finish();

  private:
    void line(const std::string& text);

    std::unique_ptr<files::OutputFolder> folder_;
    std::unique_ptr<files::AtomicFile> file_;
    // Kept in memory and written at the end, so that a full disk is told
    // once, after the show, rather than in the middle of a frame.
    static constexpr std::size_t TEXT_RESERVED = 64 * 1024;
    std::string text_;
    int64_t frame_ = -1; // the frame whose wait is under way
};

} // namespace host::live
