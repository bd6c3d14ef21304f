// SPDX-License-Identifier: GPL-2.0-or-later
// The pictures and sounds pinned: whole-show captures along a few key paths,
// digested scene by scene and compared with tests/golden/<run>.txt. A run
// with GOLDEN_UPDATE=1 in the environment (`make golden`) writes those
// files instead; see docs/golden.md.
#include "host/capture/capture_host.h"
#include "host/files/sha256.h"
#include "show/show.h"
#include "tests/support/capture_files.h"
#include "tests/support/shipped_font.h"
#include "tests/support/show_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_pc.h"
#include "tools/common/scene_starts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace host;
using files::Sha256;

namespace fs = std::filesystem;

namespace {

// 320 x 200 pixels of one byte each.
constexpr std::size_t FRAME_BYTES = 64000;
// 256 colours of three bytes.
constexpr std::size_t PALETTE_BYTES = 768;
// Matched to scene starts by position, so a run that Esc cuts short uses only the first names.
const char* const SCENE_NAMES[] = {"opening",   "scroller1",  "scroller2",
                                   "scroller3", "letterdrop", "greetings"};

// The name does three jobs: it picks the golden file, begins each digest line and names the test
// case, so it must be unique and made of characters gtest accepts.
struct GoldenRun {
    const char* name;
    const char* keys; // as --keys takes them; empty for none
};

// ctest lists a run by its name, not its bytes.
void PrintTo(const GoldenRun& run, std::ostream* out) {
    *out << run.name;
}

// The first frame of every scene the run shows, found where the background
// was generated anew between two frames.
std::vector<uint32_t> sceneStarts(const std::vector<app::ScriptedKey>& keys) {
    TempDir dir;
    copyShippedFont(dir.path());
    TestPc pc;
    pc.ticks.setTickLimit(20000);
    std::vector<uint32_t> starts;
    SceneStartWatch watch;
    // The script is fed in by hand here, each key at the frame it names; several may share a
    // frame, so the whole list is gone through. The capture in digestRun gets the same list and
    // must reach the same frames.
    pc.ticks.setFrameObserver([&](uint32_t frame) {
        if (watch.frameBegins(frame)) {
            starts.push_back(frame);
        }
        for (const app::ScriptedKey& key : keys) {
            if (key.frame == frame) {
                pc.machine.keyboard().keyEvent(key.code);
            }
        }
    });
    EXPECT_EQ(showMain(), EXIT_SHOW_DONE);
    return starts;
}

// Made by digestRun from a capture and by parse from a golden file, so that firstDifference can
// compare the two. Frame numbers count from the start of the run, not of the scene.
struct SceneDigests {
    std::string name;
    uint32_t first = 0;
    uint32_t frames = 0;
    std::string pictures;          // SHA-256 over the frames' SHA-256s
    std::string palettes;          // the same over the palettes'
    std::vector<std::string> each; // per frame: 4 bytes of SHA-256(frame's || palette's)
};

// A std::map keeps the streams sorted by name, so format writes them in the same order every time.
struct RunDigests {
    std::vector<SceneDigests> scenes;
    std::map<std::string, std::string> streams; // opl.vgm, midi.mid: "bytes sha256"
};

// The size goes in front of the hash in just the form parse puts together again, as the two
// strings are compared whole.
std::string fileDigest(const fs::path& file) {
    const std::vector<uint8_t> bytes = readBytes(file);
    return std::to_string(bytes.size()) + " " + Sha256::hex(Sha256::of(bytes.data(), bytes.size()));
}

// Shows the run twice: once plainly, to learn where the scenes start, and once through the capture
// host, whose files are then cut at those frames and hashed.
RunDigests digestRun(const GoldenRun& run) {
    std::vector<app::ScriptedKey> keys;
    std::string error;
    // An empty script is an error to the key parser, so the run without keys skips it.
    if (*run.keys != '\0') {
        EXPECT_TRUE(app::parseKeyScript(run.keys, keys, error)) << error;
    }
    const std::vector<uint32_t> starts = sceneStarts(keys);

    TempDir dir;
    app::Options options;
    // opl.vgm and midi.mid are written all the same; only they and the picture files are digested.
    options.noAudio = true;
    options.keys = keys;
    EXPECT_EQ(captureShow(dir, options), EXIT_SHOW_DONE);

    const fs::path out = dir.path() / "out";
    const uint64_t frames = readCaptureJson(out).numbers.at("frames");
    EXPECT_LE(starts.size(), std::size(SCENE_NAMES));
    EXPECT_FALSE(starts.empty());
    EXPECT_LT(starts.back(), frames) << "the capture and the plain run disagree";

    RunDigests digests;
    // Both files are read front to back without seeking. Each scene ends where the next begins, so
    // the reads stay in step with the frame numbers as long as the first scene starts at frame 0.
    std::ifstream pictures(out / "frames.raw", std::ios::binary);
    std::ifstream palettes(out / "palettes.raw", std::ios::binary);
    std::vector<char> picture(FRAME_BYTES);
    std::vector<char> palette(PALETTE_BYTES);
    for (std::size_t s = 0; s < starts.size() && s < std::size(SCENE_NAMES); ++s) {
        SceneDigests scene;
        scene.name = SCENE_NAMES[s];
        scene.first = starts[s];
        // Starts of 0 and 847 in a run of 1000 frames would give scenes of 847 and 153 frames.
        const uint64_t end = s + 1 < starts.size() ? starts[s + 1] : frames;
        scene.frames = static_cast<uint32_t>(end - scene.first);
        Sha256 allPictures;
        Sha256 allPalettes;
        for (uint32_t f = 0; f < scene.frames; ++f) {
            pictures.read(picture.data(), FRAME_BYTES);
            palettes.read(palette.data(), PALETTE_BYTES);
            EXPECT_TRUE(pictures && palettes) << "frames.raw or palettes.raw ends early";
            const Sha256::Digest p = Sha256::of(picture.data(), FRAME_BYTES);
            const Sha256::Digest d = Sha256::of(palette.data(), PALETTE_BYTES);
            // The scene's hash runs over the 32-byte digests, which the per-frame digest below
            // needs anyway, so each picture is hashed once.
            allPictures.update(p.data(), p.size());
            allPalettes.update(d.data(), d.size());
            Sha256 both;
            both.update(p.data(), p.size());
            both.update(d.data(), d.size());
            // Four bytes, eight hex digits, are enough to point at a frame; whether a scene
            // matches is decided by the full hashes.
            scene.each.push_back(Sha256::hex(both.finish(), 4));
        }
        scene.pictures = Sha256::hex(allPictures.finish());
        scene.palettes = Sha256::hex(allPalettes.finish());
        digests.scenes.push_back(scene);
    }
    digests.streams["opl.vgm"] = fileDigest(out / "opl.vgm");
    digests.streams["midi.mid"] = fileDigest(out / "midi.mid");
    return digests;
}

fs::path goldenFile(const GoldenRun& run) {
    return fs::path(SOURCE_DIR) / "tests" / "golden" / (std::string(run.name) + ".txt");
}

// One line per scene and stream, then one of per-frame short digests per scene:
//   RUN SCENE frames FIRST COUNT SHA256
//   RUN SCENE palettes FIRST COUNT SHA256
//   RUN all opl.vgm BYTES SHA256
//   RUN SCENE each FIRST HEX8 HEX8 ...
std::string format(const GoldenRun& run, const RunDigests& d) {
    // parse reads this back, so a change to the layout must be made in both. The heading with the
    // keys starts with # and is skipped there.
    std::ostringstream text;
    text << "# " << run.name << ": keys " << (*run.keys ? run.keys : "none")
         << "; regenerate with `make golden` (docs/golden.md)\n";
    for (const SceneDigests& s : d.scenes) {
        text << run.name << ' ' << s.name << " frames " << s.first << ' ' << s.frames << ' '
             << s.pictures << '\n';
        text << run.name << ' ' << s.name << " palettes " << s.first << ' ' << s.frames << ' '
             << s.palettes << '\n';
    }
    for (const auto& [name, digest] : d.streams) {
        text << run.name << " all " << name << ' ' << digest << '\n';
    }
    for (const SceneDigests& s : d.scenes) {
        text << run.name << ' ' << s.name << " each " << s.first;
        for (const std::string& e : s.each) {
            text << ' ' << e;
        }
        text << '\n';
    }
    return text.str();
}

RunDigests parse(const std::string& text) {
    RunDigests d;
    std::istringstream lines(text);
    std::string line;
    // Gives each scene's place in d.scenes, which keeps the order of first mention; the three
    // lines of a scene are gathered into one entry through it.
    std::map<std::string, std::size_t> index;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream words(line);
        std::string run, scene, stream;
        words >> run >> scene >> stream;
        // The word all in the scene's place marks a stream, so no scene may have that name.
        if (scene == "all") {
            std::string bytes, sha;
            words >> bytes >> sha;
            d.streams[stream] = bytes + " " + sha;
            continue;
        }
        if (!index.contains(scene)) {
            index[scene] = d.scenes.size();
            d.scenes.emplace_back();
            d.scenes.back().name = scene;
        }
        SceneDigests& s = d.scenes[index[scene]];
        words >> s.first;
        if (stream == "each") {
            for (std::string e; words >> e;) {
                s.each.push_back(e);
            }
        } else {
            // Any word but frames is taken for palettes here.
            words >> s.frames >> (stream == "frames" ? s.pictures : s.palettes);
        }
    }
    return d;
}

// Names the first scene that differs and, within it, the first frame.
std::string firstDifference(const RunDigests& want, const RunDigests& got) {
    // Scenes are paired by position. Going up to the longer list lets a scene that only one side
    // has be reported as missing or new.
    for (std::size_t s = 0; s < std::max(want.scenes.size(), got.scenes.size()); ++s) {
        if (s >= got.scenes.size()) {
            return "scene " + want.scenes[s].name + " (from frame " +
                   std::to_string(want.scenes[s].first) + ") is missing";
        }
        const SceneDigests& g = got.scenes[s];
        if (s >= want.scenes.size()) {
            return "scene " + g.name + " (from frame " + std::to_string(g.first) + ") is new";
        }
        const SceneDigests& w = want.scenes[s];
        if (w.first == g.first && w.frames == g.frames && w.pictures == g.pictures &&
            w.palettes == g.palettes) {
            continue;
        }
        std::string what = std::string(w.pictures != g.pictures ? "pictures" : "") +
                           (w.pictures != g.pictures && w.palettes != g.palettes ? " and " : "") +
                           (w.palettes != g.palettes ? "palettes" : "");
        // For a scene that moved and changed this reads, say, "pictures, frames 850+230 instead of
        // 847+234", each pair being start and count.
        if (w.frames != g.frames || w.first != g.first) {
            what += (what.empty() ? "" : ", ") + std::string("frames ") + std::to_string(g.first) +
                    "+" + std::to_string(g.frames) + " instead of " + std::to_string(w.first) +
                    "+" + std::to_string(w.frames);
        }
        std::size_t f = 0;
        while (f < w.each.size() && f < g.each.size() && w.each[f] == g.each[f]) {
            ++f;
        }
        // If one side is the beginning of the other, f stops at the shorter length. Ten equal
        // frames from 847 on where 12 were wanted give "it ends before frame 857"; 12 where ten
        // were wanted give 857 as the first different frame.
        const std::string where = f < g.each.size()
                                      ? "first different frame " + std::to_string(g.first + f)
                                      : "it ends before frame " + std::to_string(g.first + f);
        return "scene " + w.name + " differs (" + what + "); " + where + ", the scene's frame " +
               std::to_string(f);
    }
    // Empty means alike; the test below relies on it.
    return "";
}

class Golden : public testing::TestWithParam<GoldenRun> {};

TEST_P(Golden, ScenesAndStreamsMatchTheCheckedInDigests) {
    const GoldenRun& run = GetParam();
    const RunDigests got = digestRun(run);
    const fs::path file = goldenFile(run);
    // Set but empty counts as not set.
    if (const char* update = std::getenv("GOLDEN_UPDATE"); update && *update) {
        std::ofstream(file) << format(run, got);
        // Skipped and not passed, since nothing was compared.
        GTEST_SKIP() << "wrote " << file;
    }
    const std::vector<uint8_t> bytes = readBytes(file);
    const RunDigests want = parse(std::string(bytes.begin(), bytes.end()));
    const std::string hint =
        " (if the change is meant, run `make golden` and commit " + file.filename().string() + ")";
    // ADD_FAILURE does not end the test, so differing streams are still reported after a differing
    // scene.
    if (const std::string scenes = firstDifference(want, got); !scenes.empty()) {
        ADD_FAILURE() << "run " << run.name << ": " << scenes << hint;
    }
    for (const auto& [name, digest] : want.streams) {
        const auto found = got.streams.find(name);
        const std::string now = found == got.streams.end() ? "nothing" : found->second;
        if (now != digest) {
            ADD_FAILURE() << "run " << run.name << ": " << name << " differs: " << now
                          << " (bytes, SHA-256) instead of " << digest << hint;
        }
    }
}

// Frames are those of the capture; 39h is Space pressed, B9h its release,
// 01h Esc.
INSTANTIATE_TEST_SUITE_P(
    Runs, Golden,
    testing::Values(GoldenRun{"plain", ""}, GoldenRun{"skips", "200:39,481:39,1367:39,1800:39"},
                    GoldenRun{"esc", "847:39,1081:B9,1120:39,2053:01"},
                    GoldenRun{"taps", "200:39,206:B9,420:39,426:B9,500:39,506:B9,580:39,586:B9,720:"
                                      "39,726:B9,1053:39,1059:B9"}),
    [](const testing::TestParamInfo<GoldenRun>& info) { return std::string(info.param.name); });

} // namespace
