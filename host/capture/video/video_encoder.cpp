// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/capture/video/video_encoder.h"

#include "host/app/stop_signals.h"
#include "host/app/video_container.h"
#include "host/files/output_error.h"
#include "host/picture/crt_look.h"
#include "host/picture/dac_colours.h"
#include "host/picture/frame_record.h"
#include "host/sound/sound_source.h"
#include "host/sound/tick_schedule.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace host::capture {

namespace {

// ffmpeg reaches the files through descriptors it inherits under these
// numbers; "file:" keeps it from reading a name as an option or a protocol.
// The sound's files take the numbers from FFMPEG_AUDIO_FD on, one each.
constexpr int FFMPEG_OUTPUT_FD = 3;
constexpr int FFMPEG_AUDIO_FD = 4;
const std::string FFMPEG_OUTPUT = "/proc/self/fd/" + std::to_string(FFMPEG_OUTPUT_FD);

std::string ffmpegAudio(std::size_t i) {
    return "/proc/self/fd/" + std::to_string(FFMPEG_AUDIO_FD + int(i));
}

// Reads one record after another from a file written by this run.
class RecordReader {
  public:
    explicit RecordReader(const files::AtomicFile& file) : file_(file) {}
    void read(uint8_t* into, std::size_t bytes) {
        while (bytes > 0) {
            const ssize_t n = ::pread(file_.fd(), into, bytes, static_cast<off_t>(offset_));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                files::throwFileError("read", file_.path().string(), errno);
            }
            if (n == 0) {
                throw files::OutputError("cannot read " + file_.path().string() +
                                         ": it ended early");
            }
            into += n;
            bytes -= static_cast<std::size_t>(n);
            offset_ += static_cast<uint64_t>(n);
        }
    }

  private:
    const files::AtomicFile& file_;
    uint64_t offset_ = 0;
};

// ffmpeg's last line of complaint, with the names it was given for the files
// put back as the user knows them.
std::string ffmpegReason(const std::string& errors, const std::string& output,
                         const std::vector<const files::AtomicFile*>& audio) {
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
    std::vector<std::pair<std::string, std::string>> names = {{"file:" + FFMPEG_OUTPUT, output},
                                                              {FFMPEG_OUTPUT, output}};
    for (std::size_t i = 0; i < audio.size(); ++i) {
        names.emplace_back("file:" + ffmpegAudio(i), audio[i]->path().string());
        names.emplace_back(ffmpegAudio(i), audio[i]->path().string());
    }
    for (const auto& [from, to] : names) {
        for (std::size_t at = line.find(from); at != std::string::npos;
             at = line.find(from, at + to.size())) {
            line.replace(at, from.size(), to);
        }
    }
    return line;
}

// One picture through its palette at 320 * scale by 240 * scale: each pixel
// scale wide, each video row showing the picture row it falls in.
void scaleFrame(const uint8_t* picture, const uint8_t* palette, uint32_t scale, uint8_t* out) {
    uint8_t rgb[256][3];
    for (int i = 0; i < 256; ++i) {
        for (int c = 0; c < 3; ++c) {
            rgb[i][c] = picture::dacLevelTo8Bit(palette[3 * i + c]);
        }
    }
    const uint32_t height = 240 * scale;
    const std::size_t rowBytes = std::size_t{picture::FRAME_WIDTH} * scale * 3;
    uint32_t drawn = picture::FRAME_HEIGHT; // the picture row the last video row shows
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = out + y * rowBytes;
        const uint32_t source = y * picture::FRAME_HEIGHT / height;
        if (source == drawn) {
            std::copy(row - rowBytes, row, row);
            continue;
        }
        drawn = source;
        uint8_t* p = row;
        for (uint32_t x = 0; x < picture::FRAME_WIDTH; ++x) {
            const uint8_t* c = rgb[picture[source * picture::FRAME_WIDTH + x]];
            for (uint32_t k = 0; k < scale; ++k) {
                *p++ = c[0];
                *p++ = c[1];
                *p++ = c[2];
            }
        }
    }
}

// The same picture with the CRT look at the video's size.
void crtFrame(picture::CrtLook& look, const uint8_t* picture, const uint8_t* palette, int width,
              std::vector<uint32_t>& argb, uint8_t* out) {
    const std::array<uint32_t, 256> colours = picture::dacColours(palette);
    look.render(picture, colours, argb.data(), width);
    for (const uint32_t c : argb) {
        *out++ = uint8_t(c >> 16);
        *out++ = uint8_t(c >> 8);
        *out++ = uint8_t(c);
    }
}

// ffmpeg with a pipe to its standard input; waited for when it goes.
class Encoder {
  public:
    // inherited: (descriptor here, number it gets in ffmpeg); errors gets
    // ffmpeg's standard error.
    Encoder(const std::string& program, const std::vector<std::string>& args,
            const std::vector<std::pair<int, int>>& inherited, int errors) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            throw files::OutputError(std::string("cannot start ffmpeg: ") + std::strerror(errno));
        }
        // Copies above every number handed on, so no dup2 below overwrites
        // a descriptor still to be handed on.
        std::vector<std::pair<int, int>> moves = {{fds[0], STDIN_FILENO}, {errors, STDERR_FILENO}};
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
            pid_ = -1;
            throw files::OutputError("cannot start " + program + ": " + std::strerror(rc));
        }
        pipe_ = fds[1];
    }
    ~Encoder() {
        if (pid_ > 0) {
            closePipe();
            ::kill(pid_, SIGTERM);
            wait();
        }
    }
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    // False once ffmpeg stopped reading.
    bool write(const uint8_t* data, std::size_t bytes) {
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
    // Closes the pipe and waits; ffmpeg's exit status, or -1 if it died.
    int finish() {
        closePipe();
        return wait();
    }

  private:
    void closePipe() {
        if (pipe_ >= 0) {
            ::close(pipe_);
            pipe_ = -1;
        }
    }
    int wait() {
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t pid_ = -1;
    int pipe_ = -1;
};

} // namespace

std::string VideoEncoder::findOnPath(const std::string& name) {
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

VideoEncoder::VideoEncoder(const std::filesystem::path& file, const VideoSettings& settings)
    : file_(file), settings_(settings) {
    muxer_ = app::videoMuxer(file);
    if (muxer_ == nullptr) {
        throw files::OutputError("cannot write the video " + file.string() + ": --video writes " +
                                 app::videoExtensions() + " files");
    }
    ffmpeg_ = findOnPath("ffmpeg");
    if (ffmpeg_.empty()) {
        throw files::OutputError("--video needs ffmpeg, and there is none on PATH; install it (for "
                                 "example: apt-get install ffmpeg) or leave out --video");
    }
    folder_ = std::make_unique<files::OutputFolder>(
        file.has_parent_path() ? file.parent_path() : ".", "write the video into");
    name_ = file.filename().string();
    struct stat st {};
    if (name_.empty() || name_ == "." || name_ == ".." ||
        (::fstatat(folder_->fd(), name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISDIR(st.st_mode))) {
        files::throwFileError("write the video to", file.string(), EISDIR);
    }
    fd_ = folder_->createTemporary(name_, temporary_, file.extension().string());
}

VideoEncoder::~VideoEncoder() {
    ::close(fd_);
    if (!published_) {
        folder_->remove(temporary_);
    }
}

void VideoEncoder::publish() {
    folder_->rename(temporary_, name_);
    published_ = true;
    folder_->sync();
}

namespace {
// Whether a capture frame whose wait began frameCycles periods of the
// timer's input clock into the run had begun by video frame k, k / 30 s.
bool shownBy(uint64_t frameCycles, uint64_t videoFrame) {
    return frameCycles * VideoEncoder::FPS <= videoFrame * sound::TickSchedule::PIT_INPUT_HZ;
}
} // namespace

int64_t VideoEncoder::captureFrameAt(uint64_t videoFrame, const FrameTimes& frameTimes) {
    int64_t shown = -1;
    while (static_cast<std::size_t>(shown + 1) < frameTimes.size() &&
           shownBy(frameTimes[static_cast<std::size_t>(shown + 1)], videoFrame)) {
        ++shown;
    }
    return shown;
}

uint64_t VideoEncoder::videoFrames(uint64_t audioSamples) {
    return (audioSamples * FPS + sound::SAMPLE_RATE_HZ - 1) / sound::SAMPLE_RATE_HZ;
}

void VideoEncoder::encode(const files::AtomicFile& frames, const files::AtomicFile& palettes,
                          const std::vector<const files::AtomicFile*>& audio,
                          const FrameTimes& frameTimes, uint64_t audioSamples,
                          const Progress& progress) {
    RecordReader framesIn(frames);
    RecordReader palettesIn(palettes);
    const uint32_t width = picture::FRAME_WIDTH * settings_.scale;
    const uint32_t height = 240 * settings_.scale;

    std::vector<std::string> args = {
        ffmpeg_,      "-hide_banner",      "-loglevel",
        "error",      "-nostdin",          "-y",
        "-f",         "rawvideo",          "-pix_fmt",
        "rgb24",      "-video_size",       std::to_string(width) + "x" + std::to_string(height),
        "-framerate", std::to_string(FPS), "-i",
        "pipe:0"};
    std::vector<std::pair<int, int>> inherited = {{fd_, FFMPEG_OUTPUT_FD}};
    for (std::size_t i = 0; i < audio.size(); ++i) {
        args.insert(args.end(), {"-f", "wav", "-i", "file:" + ffmpegAudio(i)});
        inherited.emplace_back(audio[i]->fd(), FFMPEG_AUDIO_FD + int(i));
    }
    args.insert(args.end(), {"-map", "0:v:0"});
    if (audio.size() == 2) {
        // Mixed as the live host mixes them: each part at -3 dB.
        args.insert(args.end(), {"-filter_complex",
                                 "[1:a][2:a]amix=inputs=2:duration=longest:normalize=0:"
                                 "weights=0.707 0.707[sound]",
                                 "-map", "[sound]"});
    } else if (audio.size() == 1) {
        args.insert(args.end(), {"-map", "1:a:0"});
    }
    args.insert(args.end(),
                {"-c:v", "libx264", "-preset", "medium", "-crf", std::to_string(settings_.crf),
                 "-pix_fmt", "yuv420p", "-r", std::to_string(FPS)});
    if (!audio.empty()) {
        args.insert(args.end(), {"-c:a", "aac", "-b:a", "192k"});
    }
    args.insert(args.end(), {"-f", muxer_, "file:" + FFMPEG_OUTPUT});

    std::vector<uint8_t> picture(picture::FRAME_BYTES, 0);
    std::vector<uint8_t> palette(picture::PALETTE_BYTES, 0);
    std::vector<uint8_t> scaled(std::size_t{width} * height * 3, 0);
    const uint64_t total = videoFrames(audioSamples);
    int64_t loaded = -1;
    bool scaledValid = false;
    picture::CrtLook look;
    std::vector<uint32_t> argb;
    if (settings_.crt) {
        look.resize(int(width), int(height));
        argb.resize(std::size_t{width} * height);
    }

    // ffmpeg's complaints are kept for the one line that tells why it failed.
    const int errors = ::memfd_create("ffmpeg-errors", MFD_CLOEXEC);
    if (errors < 0) {
        throw files::OutputError(std::string("cannot start ffmpeg: ") + std::strerror(errno));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closeErrors{errors};

    Encoder encoder(ffmpeg_, args, inherited, errors);
    for (uint64_t k = 0; k < total; ++k) {
        app::throwIfStopped();
        const int64_t shown = captureFrameAt(k, frameTimes);
        while (loaded < shown) {
            framesIn.read(picture.data(), picture::FRAME_BYTES);
            palettesIn.read(palette.data(), picture::PALETTE_BYTES);
            ++loaded;
            scaledValid = false;
        }
        if (!scaledValid) {
            if (settings_.crt) {
                crtFrame(look, picture.data(), palette.data(), int(width), argb, scaled.data());
            } else {
                scaleFrame(picture.data(), palette.data(), settings_.scale, scaled.data());
            }
            scaledValid = true;
        }
        if (!encoder.write(scaled.data(), scaled.size())) {
            break; // ffmpeg stopped; its exit status says why
        }
        progress(k + 1, total);
    }
    const int status = encoder.finish();
    // A Ctrl+C reaches ffmpeg too, which then fails: the signal is the reason.
    app::throwIfStopped();
    if (status != 0) {
        std::string text;
        char buffer[4096];
        for (off_t at = 0;;) {
            const ssize_t n = ::pread(errors, buffer, sizeof buffer, at);
            if (n <= 0) {
                break;
            }
            text.append(buffer, static_cast<std::size_t>(n));
            at += n;
        }
        std::string reason = ffmpegReason(text, file_.string(), audio);
        if (reason.empty()) {
            reason = status < 0 ? "it was killed" : "exit status " + std::to_string(status);
        }
        throw files::OutputError("ffmpeg could not make " + file_.string() + ": " + reason);
    }
}

} // namespace host::capture
