// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/capture/video/ffmpeg_process.h"

#include "host/app/stop_signals.h"
#include "host/files/output_error.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Runs a program as a child process, fed through a pipe on its standard input, with its standard
// error collected in a memory file. The constructor starts it, write() feeds it, finish() closes
// the pipe and waits for the exit status, and complaint() picks the last line it wrote. pid_ and
// pipe_ go back to -1 once the child is reaped and the pipe closed, so the destructor can run the
// same cleanup after finish() or in the middle of a run.
extern char** environ;

namespace host::capture {

namespace {

// How often a wait for ffmpeg looks at the stop signals.
constexpr int LOOK_MS = 50;

// The lowest number the copies of moves may take: above every number one
// is handed on under.
int lowestCopy(const std::vector<std::pair<int, int>>& moves) {
    // Targets 0, 2, 3 and 4 give 5, the number from which the copies are then sought.
    int above = 0;
    for (const auto& move : moves) {
        above = std::max(above, move.second + 1);
    }
    return above;
}

} // namespace

void FfmpegProcess::checkDescriptors(int inheritedFrom, std::size_t inherited) {
    // What starting it takes: the pipe, the complaint's memory file and a
    // copy of each descriptor handed on, above the numbers they get there.
    std::vector<std::pair<int, int>> moves = {{0, STDIN_FILENO}, {0, STDERR_FILENO}};
    for (std::size_t i = 0; i < inherited; ++i) {
        moves.emplace_back(0, inheritedFrom + int(i));
    }
    const int above = lowestCopy(moves);
    std::vector<int> tried;
    bool enough = true;
    // The three extra ones are the two pipe ends and the memory file: with two descriptors handed
    // on, 4 + 3 = 7 are tried. They stay open together, as they will be at the start.
    for (std::size_t i = 0; enough && i < moves.size() + 3; ++i) {
        // Standard error only serves as something open to duplicate. The copies must fit above the
        // target numbers, the other three may take any free number.
        const int fd = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, i < moves.size() ? above : 0);
        enough = fd >= 0;
        if (enough) {
            tried.push_back(fd);
        }
    }
    // Saved before the close() calls can change it.
    const int error = errno;
    for (const int fd : tried) {
        ::close(fd);
    }
    if (!enough) {
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        throw files::OutputError(
            "cannot start ffmpeg for the video: it needs " + std::to_string(moves.size() + 3) +
            " more open files than the limit of " + std::to_string(limit.rlim_cur) +
            " allows (ulimit -n): " + std::strerror(error));
    }
}

std::string FfmpegProcess::findOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = dirs.find(':', start);
        // For the last entry end is npos, which as a length takes the rest of the string.
        std::string dir = dirs.substr(start, end == std::string::npos ? end : end - start);
        // An empty entry means the current folder, so "/a::/b" is searched as /a, . and /b.
        const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
        struct stat st {};
        // The test for a regular file matters because a folder usually has execute permission too.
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
    // A file rather than a second pipe: nobody has to read it while the child runs, so the child
    // never blocks on its own messages.
    errors_ = ::memfd_create("ffmpeg-errors", MFD_CLOEXEC);
    if (errors_ < 0) {
        throw files::OutputError(std::string("cannot start ffmpeg: ") + std::strerror(errno));
    }
    int fds[2];
    // Close-on-exec keeps the write end out of the child, which would otherwise hold its own input
    // open and never see it end.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        const int error = errno;
        ::close(errors_);
        throw files::OutputError(std::string("cannot start ffmpeg: ") + std::strerror(error));
    }
    // Copies above every number handed on, so no dup2 below overwrites
    // a descriptor still to be handed on.
    std::vector<std::pair<int, int>> moves = {{fds[0], STDIN_FILENO}, {errors_, STDERR_FILENO}};
    moves.insert(moves.end(), inherited.begin(), inherited.end());
    const int above = lowestCopy(moves);
    std::vector<int> copies;
    for (const auto& [from, to] : moves) {
        // dup2 onto a different number clears close-on-exec there, so the child keeps the targets
        // and loses the copies. A copy never equals its target, as it lies above them all.
        copies.push_back(::fcntl(from, F_DUPFD_CLOEXEC, above));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (std::size_t i = 0; i < moves.size(); ++i) {
        posix_spawn_file_actions_adddup2(&actions, copies[i], moves[i].second);
    }
    std::vector<char*> argv;
    for (const std::string& a : args) {
        // The pointers are borrowed from args, which outlives the call; posix_spawn does not
        // change the strings.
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
    // Never blocked in a write to a hung ffmpeg (write() waits instead,
    // looking at the signals).
    ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    // posix_spawn returns its error instead of setting errno. The destructor does not run when a
    // constructor throws, so the descriptors are closed by hand here.
    if (rc != 0) {
        ::close(fds[1]);
        ::close(errors_);
        pid_ = -1;
        throw files::OutputError("cannot start " + program + ": " + std::strerror(rc));
    }
    pipe_ = fds[1];
}

FfmpegProcess::~FfmpegProcess() {
    // The end of input comes first; end() then stops the child if it has not been reaped yet.
    closePipe();
    end();
    ::close(errors_);
}

// Returns true once every byte is in the pipe and false when the pipe fails, as when the child has
// gone. That case arrives as an error only while SIGPIPE is ignored.
bool FfmpegProcess::write(const uint8_t* data, std::size_t bytes) {
    while (bytes > 0) {
        const ssize_t n = ::write(pipe_, data, bytes);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno == EAGAIN) {
            // A full pipe: ffmpeg is busy, or hangs; either way the signals
            // are looked at now and then.
            app::throwIfStopped();
            // Returns as soon as the pipe has room, and after LOOK_MS at the latest.
            pollfd ready{pipe_, POLLOUT, 0};
            ::poll(&ready, 1, LOOK_MS);
            continue;
        }
        if (n <= 0) {
            return false;
        }
        // A pipe that does not block may take only part of the data, so the rest goes round again.
        data += n;
        bytes -= static_cast<std::size_t>(n);
    }
    return true;
}

int FfmpegProcess::finish() {
    // The child learns from this that no more input comes; without it, it could wait for more
    // while this loop waits for it.
    closePipe();
    for (;;) {
        if (const std::optional<int> status = reap(false)) {
            return *status;
        }
        app::throwIfStopped();
        std::this_thread::sleep_for(std::chrono::milliseconds(LOOK_MS));
    }
}

void FfmpegProcess::closePipe() {
    if (pipe_ >= 0) {
        ::close(pipe_);
        // Forgotten at once, so a later call cannot close a descriptor that has since taken the
        // same number.
        pipe_ = -1;
    }
}

// Gives nullopt while the child still runs, its exit code once it has exited, and -1 if a signal
// ended it, waitpid failed or there is no child left to wait for.
std::optional<int> FfmpegProcess::reap(bool block) {
    if (pid_ <= 0) {
        return -1;
    }
    int status = 0;
    pid_t got = 0;
    while ((got = waitpid(pid_, &status, block ? 0 : WNOHANG)) < 0 && errno == EINTR) {
    }
    if (got == 0) {
        return std::nullopt;
    }
    // A reaped number can go to another process, so end() must not find it here and send it a
    // signal.
    pid_ = -1;
    return got > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void FfmpegProcess::end() {
    if (pid_ <= 0) {
        return;
    }
    ::kill(pid_, SIGTERM);
    ::kill(pid_, SIGCONT); // a stopped one would never see the SIGTERM
    const auto killAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(GRACE_MS);
    while (std::chrono::steady_clock::now() < killAt) {
        // Tests whether there is a status, not its value: an exit code of 0 also ends the wait.
        if (reap(false)) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid_, SIGKILL);
    // Waits without a limit, as SIGKILL cannot be caught, and leaves no zombie behind.
    reap(true);
}

std::string
FfmpegProcess::complaint(const std::vector<std::pair<std::string, std::string>>& names) const {
    std::string errors;
    char buffer[4096];
    for (off_t at = 0;;) {
        // The child's standard error shares this file's offset, so reading with an offset of its
        // own leaves the place where the child writes alone.
        const ssize_t n = ::pread(errors_, buffer, sizeof buffer, at);
        if (n <= 0) {
            break;
        }
        errors.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
    std::string line;
    std::size_t end = errors.size();
    // Goes backwards to the last line that is not blank: for "bad\n\n" it meets two empty lines
    // and then takes "bad". The result stays empty if nothing was written.
    while (line.empty() && end > 0) {
        const std::size_t start = errors.rfind('\n', end - 1);
        const std::size_t from = start == std::string::npos ? 0 : start + 1;
        line = errors.substr(from, end - from);
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())) != 0) {
            line.pop_back();
        }
        // Steps over the newline before this line, or stops at the start of the text.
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
        // The search goes on behind the inserted text, so replacing "out" by "out.mp4" does not
        // find its own result again. The pairs apply in order, and a later one also sees what an
        // earlier one inserted.
        for (std::size_t at = line.find(from); at != std::string::npos;
             at = line.find(from, at + to.size())) {
            line.replace(at, from.size(), to);
        }
    }
    return line;
}

} // namespace host::capture
