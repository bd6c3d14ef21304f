// SPDX-License-Identifier: GPL-2.0-or-later
// The real program run as a user starts it, in a scratch folder of its own:
// the shipped font there (unless told otherwise), no display, and what it
// says going to output.txt in the folder.
#pragma once

#include "tests/support/child_process.h"
#include "tests/support/shipped_font.h"
#include "tests/support/temp_dir.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

class ShowFolder {
  public:
    explicit ShowFolder(bool font = true) {
        if (font) {
            copyShippedFont(path());
        }
    }

    const std::filesystem::path& path() const { return dir_.path(); }
    void write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        dir_.write(name, bytes);
    }

    // The folder and its font open to every user, and the program run from a
    // copy in it, for a run as nobody: the build folder may be closed to
    // other users.
    void openToEveryone() {
        namespace fs = std::filesystem;
        fs::permissions(path(), fs::perms::all);
        if (fs::exists(path() / "8x8.fnt")) {
            fs::permissions(path() / "8x8.fnt",
                            fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
        }
        program_ = path() / "show";
        fs::copy_file(SHOW_BINARY, program_, fs::copy_options::skip_existing);
        fs::permissions(program_, fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
    }

    // The program with args, started in this folder; prepare runs in the
    // child just before it, and a shell prefix, when given, before it in the
    // same process.
    std::unique_ptr<ChildProcess> start(const std::vector<std::string>& args,
                                        const std::function<void()>& prepare = {},
                                        const std::string& prefix = "") const {
        std::vector<std::string> argv{program_.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        if (!prefix.empty()) {
            argv.insert(argv.begin(), {"/bin/sh", "-c", prefix + "; exec \"$0\" \"$@\""});
        }
        const Environment environment{{"DISPLAY", std::nullopt},
                                      {"WAYLAND_DISPLAY", std::nullopt},
                                      {"SDL_AUDIODRIVER", "dummy"}};
        const std::filesystem::path folder = path();
        return std::make_unique<ChildProcess>(argv, environment, (folder / "output.txt").string(),
                                              [folder, prepare] {
                                                  if (chdir(folder.c_str()) != 0) {
                                                      _exit(126);
                                                  }
                                                  if (prepare) {
                                                      prepare();
                                                  }
                                              });
    }

  private:
    TempDir dir_;
    std::filesystem::path program_ = SHOW_BINARY;
};

// For a prepare: the rest of the run as nobody when the test runs as root,
// who may write anywhere.
inline void becomeNobody() {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
        _exit(125);
    }
}

// Whether a program said exactly one line.
inline bool oneLine(const std::string& text) {
    return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1;
}
