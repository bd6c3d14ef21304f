// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/key_record.h"

#include "host/app/key_script.h"
#include "host/app/outside_text.h"
#include "host/files/output_error.h"

#include <filesystem>
#include <sys/stat.h>

namespace host::live {

namespace fs = std::filesystem;

KeyRecord::KeyRecord(const std::string& path) {
    struct stat info {};
    // lstat does not follow links, so a symbolic link is refused as well, even one to a regular
    // file. A path that does not exist passes.
    if (lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        throw files::OutputError("cannot write the key record to " + app::oneLine(path) +
                                 ": it is there and is no regular file");
    }
    const fs::path file(path);
    // A bare name such as keys.txt has no parent path and goes into the current folder.
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    folder_ = std::make_unique<files::OutputFolder>(folder, "write the key record into");
    file_ = std::make_unique<files::AtomicFile>(*folder_, file.filename().string());
    // Reserved so that adding lines during the show does not reallocate until the text outgrows
    // it.
    text_.reserve(TEXT_RESERVED);
    line("# show --record-keys: the keys of a live run, frame:key a line;");
    line("# show --capture DIR --keys @FILE plays them again.");
}

void KeyRecord::line(const std::string& text) {
    text_ += text;
    text_ += '\n';
}

void KeyRecord::key(uint8_t code) {
    // A key before the first frame's wait is polled by that first frame.
    const uint32_t frame = frame_ < 0 ? 0 : static_cast<uint32_t>(frame_);
    line(app::keyScriptItem(app::ScriptedKey{frame, code}));
}

void KeyRecord::screenshot() {
    line("# " + std::to_string(frame_ < 0 ? 0 : frame_) + ": screenshot (Ctrl+F5)");
}

void KeyRecord::finish() {
    // Frames count from 0, so the last index plus one is their number; a run with no frame has -1
    // and gives 0.
    line("# the run ended after " + std::to_string(frame_ + 1) + " frames");
    file_->write(text_.data(), text_.size());
    file_->close();
    // The name is taken last, after the whole text is written and the file closed.
    file_->publish();
}

} // namespace host::live
