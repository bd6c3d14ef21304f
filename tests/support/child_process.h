// SPDX-License-Identifier: GPL-2.0-or-later
// A program run as a child process with an environment of its own, its
// standard output and error going to files, waited for with a time limit;
// and runProgram, for a program run to its end.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Variables to set for a child; an empty optional removes the variable.
using Environment = std::map<std::string, std::optional<std::string>>;

class ChildProcess {
  public:
    // prepare runs in the child just before the program starts (a working
    // folder, a resource limit, another user). Standard output and error both
    // go to outputFile, in the order written, unless errorFile names a file
    // of their own for the errors.
    ChildProcess(const std::vector<std::string>& argv, const Environment& environment,
                 const std::string& outputFile, const std::function<void()>& prepare = {},
                 const std::string& errorFile = "")
        : outputFile_(outputFile), errorFile_(errorFile.empty() ? outputFile : errorFile) {
        pid_ = fork();
        if (pid_ == 0) {
            for (const auto& [name, value] : environment) {
                if (value) {
                    setenv(name.c_str(), value->c_str(), 1);
                } else {
                    unsetenv(name.c_str());
                }
            }
            const int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(errorFile.empty() ? out
                                   : open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
                 2);
            if (prepare) {
                prepare();
            }
            std::vector<char*> args;
            for (const std::string& a : argv) {
                args.push_back(const_cast<char*>(a.c_str()));
            }
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
    }

    ~ChildProcess() {
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool running() {
        poll();
        return !status_;
    }

    // The exit code, -1 for a death by signal, or nothing if it is still
    // running after limit.
    std::optional<int> wait(std::chrono::milliseconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!poll() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!status_) {
            return std::nullopt;
        }
        return WIFEXITED(*status_) ? WEXITSTATUS(*status_) : -1;
    }

    // What it wrote to standard output (and error, unless they were apart).
    std::string output() const { return contents(outputFile_); }
    // What it wrote to standard error.
    std::string errors() const { return contents(errorFile_); }

  private:
    static std::string contents(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    bool poll() {
        if (!status_ && pid_ > 0) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = status;
            }
        }
        return status_.has_value();
    }

    pid_t pid_ = -1;
    std::string outputFile_;
    std::string errorFile_;
    std::optional<int> status_;
};

// A program run to its end: its exit code (-1 for a death by signal or no
// end within the limit, when it is killed) and its two streams apart.
struct ProgramRun {
    int status = -1;
    std::string output;
    std::string errors;
};

inline ProgramRun runProgram(const std::vector<std::string>& argv,
                             const Environment& environment = {},
                             std::chrono::milliseconds limit = std::chrono::minutes(5)) {
    // The streams land in a fresh folder of their own.
    std::string pattern = (std::filesystem::temp_directory_path() / "program-XXXXXX").string();
    ProgramRun run;
    if (mkdtemp(pattern.data()) == nullptr) {
        return run;
    }
    const std::filesystem::path files = pattern;
    {
        ChildProcess child(argv, environment, (files / "output").string(), {},
                           (files / "errors").string());
        run.status = child.wait(limit).value_or(-1);
        run.output = child.output();
        run.errors = child.errors();
    }
    std::error_code ignored;
    std::filesystem::remove_all(files, ignored);
    return run;
}

// Where a program is on the PATH, or empty.
inline std::string findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::string candidate = dir + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}
