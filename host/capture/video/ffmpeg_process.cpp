// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/capture/video/ffmpeg_process.h"

#include "host/files/output_error.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace host::capture {

std::string FfmpegProcess::findOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = dirs.find(':', start);
        std::string dir = dirs.substr(start, end == std::string::npos ? end : end - start);
        const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        if (end == std::string::npos) {
            return {};
        }
        start = end + 1;
    }
}

FfmpegProcess::FfmpegProcess(const std::string& program, const std::vector<std::string>& args,
                             const std::vector<std::pair<int, int>>& inherited) {
    errors_ = ::memfd_create("ffmpeg-errors", MFD_CLOEXEC);
    if (errors_ < 0) {
        throw files::OutputError(std::string("cannot start ffmpeg: ") + std::strerror(errno));
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        const int error = errno;
        ::close(errors_);
        throw files::OutputError(std::string("cannot start ffmpeg: ") + std::strerror(error));
    }
    // Copies above every number handed on, so no dup2 below overwrites
    // a descriptor still to be handed on.
    std::vector<std::pair<int, int>> moves = {{fds[0], STDIN_FILENO}, {errors_, STDERR_FILENO}};
    moves.insert(moves.end(), inherited.begin(), inherited.end());
    std::vector<int> copies;
    for (const auto& [from, to] : moves) {
        copies.push_back(::fcntl(from, F_DUPFD_CLOEXEC, 64));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (std::size_t i = 0; i < moves.size(); ++i) {
        posix_spawn_file_actions_adddup2(&actions, copies[i], moves[i].second);
    }
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    const bool copied = std::find(copies.begin(), copies.end(), -1) == copies.end();
    const int rc =
        copied ? posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ)
               : errno;
    posix_spawn_file_actions_destroy(&actions);
    for (const int copy : copies) {
        if (copy >= 0) {
            ::close(copy);
        }
    }
    ::close(fds[0]);
    if (rc != 0) {
        ::close(fds[1]);
        ::close(errors_);
        pid_ = -1;
        throw files::OutputError("cannot start " + program + ": " + std::strerror(rc));
    }
    pipe_ = fds[1];
}

FfmpegProcess::~FfmpegProcess() {
    if (pid_ > 0) {
        closePipe();
        ::kill(pid_, SIGTERM);
        wait();
    }
    ::close(errors_);
}

bool FfmpegProcess::write(const uint8_t* data, std::size_t bytes) {
    while (bytes > 0) {
        const ssize_t n = ::write(pipe_, data, bytes);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        bytes -= static_cast<std::size_t>(n);
    }
    return true;
}

int FfmpegProcess::finish() {
    closePipe();
    return wait();
}

void FfmpegProcess::closePipe() {
    if (pipe_ >= 0) {
        ::close(pipe_);
        pipe_ = -1;
    }
}

int FfmpegProcess::wait() {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string
FfmpegProcess::complaint(const std::vector<std::pair<std::string, std::string>>& names) const {
    std::string errors;
    char buffer[4096];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(errors_, buffer, sizeof buffer, at);
        if (n <= 0) {
            break;
        }
        errors.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
    std::string line;
    std::size_t end = errors.size();
    while (line.empty() && end > 0) {
        const std::size_t start = errors.rfind('\n', end - 1);
        const std::size_t from = start == std::string::npos ? 0 : start + 1;
        line = errors.substr(from, end - from);
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())) != 0) {
            line.pop_back();
        }
        end = from == 0 ? 0 : from - 1;
    }
    // "[mp4 @ 0x55d1c2a0] Error ...": the part that says which piece of
    // ffmpeg spoke means nothing to the user.
    if (line.size() > 1 && line.front() == '[') {
        if (const std::size_t close = line.find("] "); close != std::string::npos) {
            line.erase(0, close + 2);
        }
    }
    for (const auto& [from, to] : names) {
        for (std::size_t at = line.find(from); at != std::string::npos;
             at = line.find(from, at + to.size())) {
            line.replace(at, from.size(), to);
        }
    }
    return line;
}

} // namespace host::capture
