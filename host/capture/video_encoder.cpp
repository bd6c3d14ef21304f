// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/capture/video_encoder.h"

#include "host/capture/capture_error.h"
#include "host/capture/capture_signals.h"
#include "host/capture/frame_record.h"
#include "host/capture/virtual_time.h"
#include "host/crt_look.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program; posix_spawn below hands it on, so ffmpeg runs with
// this program's environment.
extern char** environ;

namespace {

// "file:" keeps ffmpeg from reading a name as an option or a protocol.
std::string ffmpegFileName(const std::filesystem::path& path) {
    return "file:" + std::filesystem::absolute(path).string();
}

// unique_ptr does not call its deleter on null, so a failed fopen never reaches fclose.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

File openForReading(const std::filesystem::path& path) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        throwFileError("read", path.string(), errno);
    }
    return file;
}

// Each call goes on from the stream's position, so calling it once per frame walks the records in
// order. Anything short of a full record throws.
void readRecord(FILE* file, uint8_t* into, std::size_t bytes, const std::filesystem::path& path) {
    if (std::fread(into, 1, bytes, file) != bytes) {
        throw CaptureError("cannot read " + path.string() + ": it ended early");
    }
}

// One picture through its palette at 320 * scale by 240 * scale: each pixel
// scale wide, each video row showing the picture row it falls in.
void scaleFrame(const uint8_t* picture, const uint8_t* palette, uint32_t scale, uint8_t* out) {
    uint8_t rgb[256][3];
    for (int i = 0; i < 256; ++i) {
        for (int c = 0; c < 3; ++c) {
            rgb[i][c] = dacLevelTo8Bit(palette[3 * i + c]);
        }
    }
    const uint32_t height = 240 * scale;
    const std::size_t rowBytes = std::size_t{FRAME_WIDTH} * scale * 3;
    // A value no source can have, so video row 0 is drawn and not copied from a row before the
    // buffer.
    uint32_t drawn = FRAME_HEIGHT; // the picture row the last video row shows
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = out + y * rowBytes;
        // At scale 1 the height is 240: y = 5 gives 1000 / 240 = 4, y = 6 and y = 7 both give 5.
        // Five picture rows thus fill six video rows, one of them shown twice.
        const uint32_t source = y * FRAME_HEIGHT / height;
        if (source == drawn) {
            std::copy(row - rowBytes, row, row);
            continue;
        }
        drawn = source;
        uint8_t* p = row;
        for (uint32_t x = 0; x < FRAME_WIDTH; ++x) {
            const uint8_t* c = rgb[picture[source * FRAME_WIDTH + x]];
            for (uint32_t k = 0; k < scale; ++k) {
                *p++ = c[0];
                *p++ = c[1];
                *p++ = c[2];
            }
        }
    }
}

// The same picture with the CRT look at the video's size.
void crtFrame(CrtLook& look, const uint8_t* picture, const uint8_t* palette, int width,
              std::vector<uint32_t>& argb, uint8_t* out) {
    std::array<uint32_t, 256> colours{};
    for (int i = 0; i < 256; ++i) {
        // Packed as 0xAARRGGBB with full alpha; the loop after the render takes R, G and B out
        // again by the same shifts.
        colours[i] = 0xFF000000u | uint32_t(dacLevelTo8Bit(palette[3 * i])) << 16 |
                     uint32_t(dacLevelTo8Bit(palette[3 * i + 1])) << 8 |
                     dacLevelTo8Bit(palette[3 * i + 2]);
    }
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
    // Starts program with the reading end of a new pipe as its standard input and keeps the
    // writing end. If it throws, the destructor does not run, so each failure path has to close
    // what it opened.
    explicit Encoder(const std::string& program, const std::vector<std::string>& args) {
        int fds[2];
        // With O_CLOEXEC ffmpeg does not inherit the writing end; if it did, it would never see
        // the end of its input. The copy dup2 makes as its standard input does not carry the flag.
        if (pipe2(fds, O_CLOEXEC) != 0) {
            throw CaptureError(std::string("cannot start ffmpeg: ") + std::strerror(errno));
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
        // The pointers lead into args, which must stay unchanged until posix_spawn returns; the
        // list ends with a null pointer.
        std::vector<char*> argv;
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        // posix_spawn does not search PATH, so program must be a path. It returns the error number
        // itself, which is why rc and not errno is reported.
        const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
        // The reading end is closed here whether or not the start worked: ffmpeg must hold the
        // only one, or a write could wait on a pipe nobody empties.
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[0]);
        if (rc != 0) {
            ::close(fds[1]);
            throw CaptureError("cannot start " + program + ": " + std::strerror(rc));
        }
        pipe_ = fds[1];
    }
    // Reached with a live child only when encode leaves by an exception; finish sets pid_ to -1.
    // The wait after the signal keeps ffmpeg from staying behind as a zombie.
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
        // A pipe takes a frame in pieces: at scale 5 one is 1600 * 1200 * 3 = 5,760,000 bytes, so
        // each round moves on by what was accepted. An interrupted write is tried again.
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
        // The order matters: the end of input tells ffmpeg that the video is complete, so waiting
        // with the pipe still open would never end.
        closePipe();
        return wait();
    }

  private:
    void closePipe() {
        if (pipe_ >= 0) {
            ::close(pipe_);
            // Makes a second call do nothing, so a descriptor number reused elsewhere is not
            // closed by mistake.
            pipe_ = -1;
        }
    }
    int wait() {
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        // Once waited for, the number may belong to another process; -1 keeps the destructor from
        // signalling it.
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Above zero while there is a child to wait for.
    pid_t pid_ = -1;
    int pipe_ = -1;
};

} // namespace

// Tries each directory in order and returns the first regular file that may be executed. The
// result contains a slash, as posix_spawn needs.
std::string VideoEncoder::findOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = dirs.find(':', start);
        std::string dir = dirs.substr(start, end == std::string::npos ? end : end - start);
        // An empty entry means the current directory. With PATH "/a::/b" the candidates for ffmpeg
        // are /a/ffmpeg, ./ffmpeg and /b/ffmpeg.
        const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
        struct stat st {};
        // The test for a regular file is needed because access with X_OK also succeeds on a
        // directory that can be searched.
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
    // Looked for before the temporary is created, so a missing ffmpeg leaves nothing behind.
    ffmpeg_ = findOnPath("ffmpeg");
    if (ffmpeg_.empty()) {
        throw CaptureError("--video needs ffmpeg, and there is none on PATH; install it (for "
                           "example: apt-get install ffmpeg) or leave out --video");
    }
    // The temporary lies beside the final file, so the rename in encode stays within one
    // directory. For out/clip.mp4 and process 1234 it is out/.clip.mp4.1234.part.mp4.
    const std::filesystem::path dir = file.has_parent_path() ? file.parent_path() : ".";
    // The temporary keeps the extension: ffmpeg picks the container by it.
    temporary_ = dir / ("." + file.filename().string() + "." + std::to_string(getpid()) + ".part" +
                        file.extension().string());
    // Opened only to find out now whether the place can be written; ffmpeg later opens the file by
    // name and overwrites it.
    const int fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        throwFileError("create", file.string(), errno);
    }
    ::close(fd);
}

// Removes the temporary after a failed, interrupted or never started encode.
VideoEncoder::~VideoEncoder() {
    if (!published_) {
        ::unlink(temporary_.c_str());
    }
}

namespace {
// Whether capture frame f's wait, which began at tickSeconds(frameTicks[f]),
// had begun by the time of video frame k, k / 30 s.
bool shownBy(uint64_t frameTick, uint64_t videoFrame) {
    // Both sides of the comparison in seconds are multiplied out, so it is exact in integers. A
    // wait that began exactly at k / 30 s counts as begun.
    return frameTick * CAPTURE_TICK_DIVISOR * VideoEncoder::FPS <=
           videoFrame * TickSchedule::PIT_INPUT_HZ;
}
} // namespace

// Counts from the first frame on each call and stops at the first one not yet begun, so frameTicks
// must not decrease. The result never falls as videoFrame grows, which encode relies on to read
// its files forwards only.
int64_t VideoEncoder::captureFrameAt(uint64_t videoFrame, const CaptureSummary& summary) {
    int64_t shown = -1;
    while (static_cast<std::size_t>(shown + 1) < summary.frameTicks.size() &&
           shownBy(summary.frameTicks[static_cast<std::size_t>(shown + 1)], videoFrame)) {
        ++shown;
    }
    return shown;
}

uint64_t VideoEncoder::videoFrames(uint64_t audioSamples) {
    // Rounded up so that the picture lasts at least as long as the sound. At 48,000 Hz a video
    // frame covers 1600 samples: 1600 give 1 frame, 1601 give 2, and 0 give none.
    return (audioSamples * FPS + AUDIO_RATE_HZ - 1) / AUDIO_RATE_HZ;
}

// Opens the raw files, starts ffmpeg, feeds it one picture per video frame, waits for it and
// renames the temporary to the final name. A throw before the rename leaves whatever had that name
// untouched. dir must hold frames.raw and palettes.raw, and audio.wav if withAudio is set.
void VideoEncoder::encode(const std::filesystem::path& dir, const CaptureSummary& summary,
                          uint64_t audioSamples, bool withAudio, ProgressBar& progress,
                          const volatile std::sig_atomic_t& interrupted) {
    const std::filesystem::path framesPath = dir / "frames.raw";
    const std::filesystem::path palettesPath = dir / "palettes.raw";
    const uint32_t width = FRAME_WIDTH * settings_.scale;
    const uint32_t height = 240 * settings_.scale;
    File frames = openForReading(framesPath);
    File palettes = openForReading(palettesPath);

    // Raw frames carry no header, so pixel format, size and rate must be given before their -i. -y
    // is needed because the constructor already created the output file, and -nostdin because
    // standard input carries pictures, not commands.
    std::vector<std::string> args = {
        ffmpeg_,      "-hide_banner",      "-loglevel",
        "error",      "-nostdin",          "-y",
        "-f",         "rawvideo",          "-pix_fmt",
        "rgb24",      "-video_size",       std::to_string(width) + "x" + std::to_string(height),
        "-framerate", std::to_string(FPS), "-i",
        "pipe:0"};
    // Comes after the pipe, so the sound is input 1, as the map below expects.
    if (withAudio) {
        args.insert(args.end(), {"-i", ffmpegFileName(dir / "audio.wav")});
    }
    args.insert(args.end(), {"-map", "0:v:0"});
    if (withAudio) {
        args.insert(args.end(), {"-map", "1:a:0"});
    }
    // yuv420p halves the colour resolution both ways and needs even sizes, which 320 * scale and
    // 240 * scale always are.
    args.insert(args.end(),
                {"-c:v", "libx264", "-preset", "medium", "-crf", std::to_string(settings_.crf),
                 "-pix_fmt", "yuv420p", "-r", std::to_string(FPS)});
    if (withAudio) {
        args.insert(args.end(), {"-c:a", "aac", "-b:a", "192k"});
    }
    // Without an extension ffmpeg has nothing to choose the container by.
    if (file_.extension().empty()) {
        args.insert(args.end(), {"-f", "mp4"});
    }
    // Must come last: ffmpeg applies the options before an output name to that output.
    args.push_back(ffmpegFileName(temporary_));

    std::vector<uint8_t> picture(FRAME_BYTES, 0);
    std::vector<uint8_t> palette(PALETTE_BYTES, 0);
    std::vector<uint8_t> scaled(std::size_t{width} * height * 3, 0);
    const uint64_t total = videoFrames(audioSamples);
    int64_t loaded = -1;
    bool scaledValid = false;
    CrtLook look;
    std::vector<uint32_t> argb;
    if (settings_.crt) {
        look.resize(int(width), int(height));
        argb.resize(std::size_t{width} * height);
    }

    // Started only after the raw files were opened, so a missing one throws with no child running.
    Encoder encoder(ffmpeg_, args);
    for (uint64_t k = 0; k < total; ++k) {
        if (interrupted != 0) {
            // Unwinding runs the Encoder's destructor, which ends ffmpeg.
            throw CaptureInterrupted{interrupted};
        }
        const int64_t shown = captureFrameAt(k, summary);
        // Frames that no video frame shows are still read, to keep both streams in step, but not
        // converted. If shown is unchanged, the picture already in scaled is sent again; while it
        // is -1, the zeroed picture and palette are used.
        while (loaded < shown) {
            readRecord(frames.get(), picture.data(), FRAME_BYTES, framesPath);
            readRecord(palettes.get(), palette.data(), PALETTE_BYTES, palettesPath);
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
        progress.video(k + 1, total);
    }
    // Also called after a failed write, since only the exit status tells whether ffmpeg succeeded.
    const int status = encoder.finish();
    progress.video(total, total, true);
    progress.finish();
    if (status != 0) {
        throw CaptureError("ffmpeg could not make " + file_.string() + " (exit status " +
                           std::to_string(status) + ")");
    }
    // Done only after exit status 0, so an incomplete video never gets the final name; rename
    // replaces an existing file in one step.
    if (::rename(temporary_.c_str(), file_.c_str()) != 0) {
        throwFileError("rename a temporary file to", file_.string(), errno);
    }
    // The temporary's name is gone now, so the destructor has nothing to remove.
    published_ = true;
}
