// SPDX-License-Identifier: GPL-2.0-or-later
// ffmpeg run as a program of its own, never through a shell: its arguments
// as given, descriptors of files this program made handed on under numbers
// of the caller's choosing, a pipe to its standard input for the frames, and
// its standard error kept for the one line that says why it failed. Waited
// for when it goes (ended first if it still runs).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace host::capture {

class FfmpegProcess {
  public:
    // The first executable called name in $PATH, or empty.
    static std::string findOnPath(const std::string& name);

    // Starts program with args (args[0] its name); inherited: (a descriptor
    // here, the number it gets there). Throws files::OutputError.
    FfmpegProcess(const std::string& program, const std::vector<std::string>& args,
                  const std::vector<std::pair<int, int>>& inherited);
    ~FfmpegProcess();
    FfmpegProcess(const FfmpegProcess&) = delete;
    FfmpegProcess& operator=(const FfmpegProcess&) = delete;

    // Into its standard input; false once it stopped reading.
    bool write(const uint8_t* data, std::size_t bytes);
    // Closes its standard input and waits: its exit status, or -1 if it died.
    int finish();

    // Its last line of complaint on standard error, each name it was given
    // for a file (the first of a pair) put back as the user knows it.
    std::string complaint(const std::vector<std::pair<std::string, std::string>>& names) const;

  private:
    void closePipe();
    int wait();

    pid_t pid_ = -1;
    int pipe_ = -1;
    int errors_ = -1; // its standard error, in memory
};

} // namespace host::capture
