// SPDX-License-Identifier: GPL-2.0-or-later
// ffmpeg run as a program of its own, never through a shell: its arguments
// as given, descriptors of files this program made handed on under numbers
// of the caller's choosing, a pipe to its standard input for the frames, and
// its standard error kept for the one line that says why it failed. Waited
// for when it goes (ended first if it still runs). A stop signal is noticed
// however ffmpeg behaves: writes and waits never block for longer than a
// glance at the signals, and an ffmpeg that hangs (stopped, or stuck) is
// asked to end, then killed after a grace period.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace host::capture {

class FfmpegProcess {
  public:
    // The first executable called name in $PATH, or empty.
    static std::string findOnPath(const std::string& name);

    // Whether a start with inherited descriptors handed on under the numbers
    // from inheritedFrom could have all it needs now; throws
    // files::OutputError saying what is missing.
    static void checkDescriptors(int inheritedFrom, std::size_t inherited);

    // Starts program with args (args[0] its name); inherited: (a descriptor
    // here, the number it gets there). Throws files::OutputError.
    FfmpegProcess(const std::string& program, const std::vector<std::string>& args,
                  const std::vector<std::pair<int, int>>& inherited);
    ~FfmpegProcess();
    FfmpegProcess(const FfmpegProcess&) = delete;
    FfmpegProcess& operator=(const FfmpegProcess&) = delete;

    static constexpr int GRACE_MS = 2000; // from asking it to end to killing it

    // Into its standard input; false once it stopped reading. Throws
    // app::StopSignalCaught once a stop signal came.
    bool write(const uint8_t* data, std::size_t bytes);
    // Closes its standard input and waits: its exit status, or -1 if it
    // died. Throws app::StopSignalCaught once a stop signal came.
    int finish();

    // Its last line of complaint on standard error, each name it was given
    // for a file (the first of a pair) put back as the user knows it.
    std::string complaint(const std::vector<std::pair<std::string, std::string>>& names) const;

  private:
    void closePipe();
    // Its exit status once it ended, or nothing if it still runs.
    std::optional<int> reap(bool block);
    // Asks it to end (woken if it was stopped), and kills it if it has not
    // after the grace period.
    void end();

    pid_t pid_ = -1;
    int pipe_ = -1;
    int errors_ = -1; // its standard error, in memory
};

} // namespace host::capture
