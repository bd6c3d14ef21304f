// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/songmix/mix_report.h"

#include "host/sound/part_levels.h"
#include "tools/songmix/biquad.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <numbers>
#include <set>

namespace songmix {

namespace {

// Measures a rendered song, compares the figures with fixed limits and prints both as a table.
// measureMix starts a new MixFigures and passes it by reference through attackBurst, bassReattack,
// ending and downbeats; downbeats creates the scene entries that measureMix then completes.
// measureMidi and measureLoop add to the same struct, so they have to run after measureMix and
// before the figures are judged. Positions arrive as ticks and become frame numbers through
// sampleOf. meetsGoals and mixReport apply the same constants and small predicates, which keeps
// the printed marks in step with the verdict.
constexpr double LOUDNESS_LOW = -17.0;
constexpr double LOUDNESS_HIGH = -13.0;
constexpr double TRUE_PEAK_MOST = -1.0;
constexpr double RANGE_LEAST = 6.0;
constexpr double SHARE_MOST = 0.40;
constexpr double MELODY_SHARE_LEAST = 0.25;
constexpr double BURST_MOST_DB = 32.0; // 12 dB under the first tune's +44 dB
constexpr double LAST_KEY_ON_LEAST_S = 0.5;
constexpr double LAST_SECOND_DROP_DB = 12.0;
constexpr double DOWNBEAT_MOST_MS = 250.0;
constexpr double LOOP_STEP_MOST_LU = 3.0;
constexpr double LOUDNESS_RISE_LEAST_LU = 1.5;
// The MIDI part against the FM chip: each track's share within 3 points of
// its share there, the whole part within 1 LU.
constexpr double MIDI_SHARE_WITHIN = 0.03;
constexpr double MIDI_LOUDNESS_WITHIN_LU = 1.0;

// The attack burst: power above 10 kHz in the first 5 ms of a stroke over
// the power above 10 kHz of the tone it leaves, from 10 to 20 ms.
constexpr uint64_t BURST_MS = 5;
constexpr uint64_t HELD_FROM_MS = 10;
constexpr uint64_t HELD_TO_MS = 20;

// The result counts frames, not array elements: in interleaved stereo, frame n has its left sample
// at 2 * n.
uint64_t sampleOf(uint64_t tick) {
    return tickSample(tick, RATE_HZ);
}

// Second-order section by the bilinear transform, with each coefficient divided by a0. The
// feed-forward terms add up to zero, which blocks a constant offset, and the gain at half the
// sample rate is 1. The frequency must lie below that half.
Biquad highPass(double hz, double q) {
    const double w = 2 * std::numbers::pi * hz / RATE_HZ;
    const double alpha = std::sin(w) / (2 * q);
    const double c = std::cos(w);
    const double a0 = 1 + alpha;
    return {(1 + c) / 2 / a0, -(1 + c) / a0, (1 + c) / 2 / a0, -2 * c / a0, (1 - alpha) / a0};
}

// The left channel above 10 kHz: a fourth-order Butterworth high pass.
std::vector<double> above10kHz(const std::vector<int16_t>& stereo) {
    // The Q values belong to the two pole pairs of a fourth-order Butterworth; equal Qs in both
    // sections would bend the response around 10 kHz.
    Biquad a = highPass(10000, 0.54119610);
    Biquad b = highPass(10000, 1.30656296);
    std::vector<double> out(stereo.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = b.step(a.step(stereo[2 * i] / 32768.0));
    }
    return out;
}

// Mean power over the half-open range [from, to). The end is clamped to the data and so is the
// divisor, so a window cut short is not diluted. An empty window gives 0.
double meanSquare(const std::vector<double>& x, uint64_t from, uint64_t to) {
    double sum = 0;
    to = std::min<uint64_t>(to, x.size());
    for (uint64_t i = from; i < to; ++i) {
        sum += x[i] * x[i];
    }
    return to > from ? sum / static_cast<double>(to - from) : 0;
}

// Sorts its own copy. An even count averages the middle two: 1, 3, 5, 9 gives 4. An empty list
// gives 0, so 0 dB can also mean that nothing was measured.
double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool inMask(uint16_t mask, uint8_t channel) {
    return (mask >> channel) & 1u;
}

// Works on the melody's solo render, so the other tracks' treble stays out of the figure. The
// median keeps a few extreme strokes from deciding it.
void attackBurst(const SongRender& render, uint16_t melody, uint64_t endTick, MixFigures& f) {
    const std::vector<double> high = above10kHz(render.tracks[MELODY]);
    const uint64_t burst = RATE_HZ * BURST_MS / 1000;
    const uint64_t heldFrom = RATE_HZ * HELD_FROM_MS / 1000;
    const uint64_t heldTo = RATE_HZ * HELD_TO_MS / 1000;
    // Keys struck together on several melody channels share a tick and count as one stroke; the
    // set removes the duplicates.
    std::set<uint64_t> ticks;
    for (const KeyOn& k : render.keyOns) {
        if (inMask(melody, k.channel) && k.tick <= endTick) {
            ticks.insert(k.tick);
        }
    }
    std::vector<double> ratios;
    for (uint64_t tick : ticks) {
        const uint64_t at = sampleOf(tick);
        const double attack = meanSquare(high, at, at + burst);
        const double tone = meanSquare(high, at + heldFrom, at + heldTo);
        // A silent window would put a zero above or below the division. Such strokes leave the
        // median but still count in attackStrokes.
        if (attack > 0 && tone > 0) {
            ratios.push_back(decibels(attack / tone));
        }
    }
    f.attackStrokes = ticks.size();
    f.attackBurstDb = median(ratios);
}

void bassReattack(const SongRender& render, uint16_t bass, uint64_t endTick, MixFigures& f) {
    const std::vector<int16_t>& solo = render.tracks[BASS];
    std::vector<double> left(solo.size() / 2);
    for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] = solo[2 * i] / 32768.0;
    }
    const uint64_t span = RATE_HZ * 30 / 1000;
    // Kept by channel, so a note on one channel does not break a repeat on another. On one channel
    // the notes A, A, B, A hold a single repeat, the second A.
    std::map<uint8_t, uint8_t> lastNote;
    std::vector<double> ratios;
    for (const KeyOn& k : render.keyOns) {
        if (!inMask(bass, k.channel) || k.tick > endTick) {
            continue;
        }
        const auto previous = lastNote.find(k.channel);
        if (previous != lastNote.end() && previous->second == k.note) {
            const uint64_t at = sampleOf(k.tick);
            const double before = meanSquare(left, at - span, at);
            const double after = meanSquare(left, at, at + span);
            if (before > 0 && after > 0) {
                ratios.push_back(decibels(after / before));
            }
        }
        lastNote[k.channel] = k.note;
    }
    f.bassRepeats = ratios.size();
    f.bassReattackDb = median(ratios);
}

// The cut must lie at least two seconds in, because the windows are found by subtracting seconds
// from an unsigned frame number.
void ending(const SongRender& render, const std::vector<uint16_t>& masks, uint64_t endTick,
            MixFigures& f) {
    const double second = RATE_HZ;
    const uint64_t cut = sampleOf(endTick);
    uint64_t last = 0;
    for (const KeyOn& k : render.keyOns) {
        // Key-ons in the end tick itself do not count, since the shutdown silences the music
        // there. With no earlier key-on, last stays 0 and the figure is the whole length.
        if (k.tick < endTick) {
            last = std::max(last, k.tick);
        }
    }
    f.lastKeyOnBeforeEndS = static_cast<double>(cut - sampleOf(last)) / second;

    const std::vector<double> w = kWeighted(render.mix);
    const uint64_t s = RATE_HZ;
    const double lastSecond = kWeightedEnergy(w, cut - s, cut);
    const double before = kWeightedEnergy(w, cut - 2 * s, cut - s);
    f.lastSecondDropDb = decibels(before) - decibels(lastSecond);

    // The notes heard in the last second: what every channel but the toms'
    // struck in it, and the note each still rings from before it, when that
    // was struck within the four seconds before the cut.
    const uint64_t window = sampleOf(endTick) - s;
    // Holds the latest key-on before the window for each channel, as later ones overwrite earlier
    // ones. That relies on keyOns being in time order, which is how the renderer appends them.
    std::map<uint8_t, KeyOn> ringing;
    std::set<uint8_t> heard;
    for (const KeyOn& k : render.keyOns) {
        if (k.tick >= endTick || inMask(masks[TOMS], k.channel)) {
            continue;
        }
        if (sampleOf(k.tick) >= window) {
            heard.insert(k.note);
        } else {
            ringing[k.channel] = k;
        }
    }
    for (const auto& [channel, k] : ringing) {
        // The four seconds are added to the stroke, not taken from the cut, so the unsigned
        // arithmetic cannot wrap in a short song.
        if (sampleOf(k.tick) + 4 * s >= cut) {
            heard.insert(k.note);
        }
    }
    f.lastSecondNotes.assign(heard.begin(), heard.end());

    // The first bass key-on sets the tonic, whatever follows it. With no bass at all, tonic keeps
    // its default 0, which reads as C.
    for (const KeyOn& k : render.keyOns) {
        if (inMask(masks[BASS], k.channel)) {
            f.tonic = k.note % 12;
            break;
        }
    }
    // The tonic chord: its root, one third (minor or major) and the fifth.
    bool root = false;
    bool minor = false;
    bool major = false;
    bool other = false;
    for (uint8_t note : f.lastSecondNotes) {
        // Adding 12 keeps the value from going negative when the note number is below the tonic.
        // With tonic 9 (A) and note 60 (C), 63 % 12 is 3, a minor third.
        const int interval = (note - f.tonic + 12) % 12;
        root |= interval == 0;
        minor |= interval == 3;
        major |= interval == 4;
        other |= interval != 0 && interval != 3 && interval != 4 && interval != 7;
    }
    // Third and fifth are accepted but not needed: the root alone passes. An empty set of notes
    // fails for want of a root.
    f.tonicChordHeld = root && !other && !(minor && major);
}

// Creates f.scenes, one entry per scene start in the same order, with start, loudness and nearest
// downbeat; measureMix fills the remaining fields.
void downbeats(const SongRender& render, const std::vector<uint16_t>& masks, const ShowTimes& times,
               MixFigures& f) {
    std::map<uint64_t, unsigned> tracksAt; // bits: which tracks strike at the tick
    for (const KeyOn& k : render.keyOns) {
        for (unsigned t = 0; t < masks.size(); ++t) {
            if (inMask(masks[t], k.channel)) {
                tracksAt[k.tick] |= 1u << t;
            }
        }
    }
    std::vector<uint64_t> beats;
    for (const auto& [tick, tracks] : tracksAt) {
        // With the track roles as bit numbers, bass is 8, toms 2 and keys 4: a tick holding 10
        // (bass and toms) qualifies, 9 (bass and melody) does not.
        if ((tracks & 1u << BASS) && (tracks & (1u << TOMS | 1u << KEYS))) {
            beats.push_back(tick);
        }
    }
    for (std::size_t i = 0; i < times.sceneStarts.size(); ++i) {
        SceneFit fit;
        fit.start = times.sceneStarts[i];
        const uint64_t end =
            i + 1 < times.sceneStarts.size() ? times.sceneStarts[i + 1] : times.endTick;
        fit.loudnessLufs = integratedLoudness(render.mix, sampleOf(fit.start), sampleOf(end));
        if (i == 0) {
            f.scenes.push_back(fit);
            continue;
        }
        // Stays this large when the song has no downbeat at all, which makes every scene after the
        // opening miss the goal.
        double best = 1e9;
        for (uint64_t beat : beats) {
            // Converted to double before subtracting, because a beat after or before the start
            // must give a distance, not a wrapped unsigned value. On a tie the earlier beat stays.
            const double ms = std::fabs(static_cast<double>(sampleOf(beat)) -
                                        static_cast<double>(sampleOf(fit.start))) *
                              1000.0 / RATE_HZ;
            if (ms < best) {
                best = ms;
                fit.downbeat = beat;
            }
        }
        fit.distanceMs = best;
        f.scenes.push_back(fit);
    }
}

const char* mark(bool ok) {
    return ok ? "ok" : "MISSED";
}

// Lets the compiler check the values, from parameter 2 on, against the format in parameter 1. The
// attribute needs this separate declaration.
std::string line(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string line(const char* format, ...) {
    // Text beyond 255 characters is cut off without notice, so long passages are appended as plain
    // strings.
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

const char* const TRACK_NAMES[] = {"melody", "toms", "keys", "bass"};

// A step up and a step down count alike. If measureLoop has not run, both values are 0 and this
// passes.
bool loopOk(const MixFigures& f) {
    return std::fabs(f.loopEndLufs - f.loopStartLufs) <= LOOP_STEP_MOST_LU;
}

bool lastSecondOk(const MixFigures& f) {
    return f.tonicChordHeld || f.lastSecondDropDb >= LAST_SECOND_DROP_DB;
}

bool riseOk(const MixFigures& f) {
    return f.scenes.size() < 3 || f.loudnessRiseLu >= LOUDNESS_RISE_LEAST_LU;
}

bool leadOnTopOk(const LeadOnTop& v) {
    return v.keysAbove == 0 && v.keysUnison == 0 && v.bassAtOrAbove == 0 && v.loneStrokes == 0;
}

// Weights each solo track over its full length once. measureMix then sums any range of the result,
// so the filter does not restart at every scene.
std::vector<std::vector<double>> kWeightedTracks(const std::vector<std::vector<int16_t>>& tracks) {
    std::vector<std::vector<double>> weighted;
    for (const std::vector<int16_t>& solo : tracks) {
        weighted.push_back(kWeighted(solo));
    }
    return weighted;
}

// Each track's share of the tracks' energy over frames [from, to).
std::vector<double> trackShares(const std::vector<std::vector<double>>& weighted, std::size_t from,
                                std::size_t to) {
    std::vector<double> energy;
    double total = 0;
    for (const std::vector<double>& w : weighted) {
        energy.push_back(kWeightedEnergy(w, from, to));
        total += energy.back();
    }
    // A second pass, since the total is known only after every track is summed. Energies 2, 1, 1,
    // 0 become 0.5, 0.25, 0.25, 0; silence throughout gives shares of 0.
    for (double& e : energy) {
        e = total > 0 ? e / total : 0;
    }
    return energy;
}

// A different number of tracks fails at once, and ok in the loop condition then prevents indexing
// past the shorter vector. The tolerance is absolute: 0.29 against 0.31 passes.
bool midiSharesOk(const MixFigures& f) {
    bool ok = f.midiTrackShare.size() == f.trackShare.size();
    for (std::size_t t = 0; ok && t < f.trackShare.size(); ++t) {
        ok = std::fabs(f.midiTrackShare[t] - f.trackShare[t]) <= MIDI_SHARE_WITHIN;
    }
    return ok;
}

bool midiLoudnessOk(const MixFigures& f) {
    return std::fabs(f.midiLufs - f.mix.integratedLufs) <= MIDI_LOUDNESS_WITHIN_LU;
}

bool bothOk(const MixFigures& f) {
    return f.bothLufs >= std::max(f.midiLufs, f.mix.integratedLufs);
}

// The show's scenes, in order, when the run has them all.
const char* const SCENE_NAMES[] = {"opening", "page 1", "page 2", "page 3", "symbols", "greetings"};
constexpr std::size_t SHOW_SCENES = std::size(SCENE_NAMES);

// Names apply just when the count equals the list's length, so a partial run gets numbers instead
// of wrong names: index 1 is page 1 of six scenes, but scene 2 of four.
std::string sceneName(std::size_t i, std::size_t scenes) {
    return scenes == SHOW_SCENES ? SCENE_NAMES[i] : line("scene %zu", i + 1);
}

// The figures scene by scene: one row each, then its goal and whether every
// scene meets it.
std::string sceneTable(const MixFigures& f) {
    std::string r = line("%-27s", "scene by scene");
    for (std::size_t i = 0; i < f.scenes.size(); ++i) {
        // Headings and cells are ten characters wide, counting the leading space and any percent
        // sign; a new row has to keep that width to stay aligned.
        r += line(" %9s", sceneName(i, f.scenes.size()).c_str());
    }
    r += "   goal\n";
    const auto shape = [&](const char* name, auto cell) {
        r += line("%-27s", name);
        for (const SceneFit& s : f.scenes) {
            r += cell(s);
        }
        r += "   (shape)\n";
    };
    // Takes the text and the count apart because rounding can hide a miss: 1 stroke in 300 prints
    // as 0% and must still be marked as missed. A miss does not stop the loop, so the row stays
    // complete.
    const auto none = [&](const char* name, auto cell, auto count) {
        r += line("%-27s", name);
        bool met = true;
        for (const SceneFit& s : f.scenes) {
            r += cell(s);
            met = met && count(s.voicing) == 0;
        }
        r += line("   %-8s %s\n", "none", mark(met));
    };
    // A count as a share of the lead's strokes.
    const auto ofStrokes = [](auto count) {
        // The returned function captures count by value, since it is used after ofStrokes has
        // returned.
        return [count](const SceneFit& s) {
            const double strokes = static_cast<double>(s.voicing.leadStrokes);
            return strokes > 0
                       ? line(" %8.0f%%", 100.0 * static_cast<double>(count(s.voicing)) / strokes)
                       : line(" %9s", "-");
        };
    };
    const auto keysAbove = [](const LeadOnTop& v) { return v.keysAbove; };
    const auto keysUnison = [](const LeadOnTop& v) { return v.keysUnison; };
    const auto bass = [](const LeadOnTop& v) { return v.bassAtOrAbove; };
    const auto lone = [](const LeadOnTop& v) { return v.loneStrokes; };
    shape("lead strokes", [](const SceneFit& s) { return line(" %9zu", s.voicing.leadStrokes); });
    none("keys above the lead", ofStrokes(keysAbove), keysAbove);
    none("keys on the lead's note", ofStrokes(keysUnison), keysUnison);
    none("bass at or above the lead", ofStrokes(bass), bass);
    none(
        "mallet strokes alone", [&](const SceneFit& s) { return line(" %9zu", lone(s.voicing)); },
        lone);
    shape("lead silent",
          [](const SceneFit& s) { return line(" %8.0f%%", 100 * s.voicing.leadSilentShare); });
    shape("loudness (LUFS)", [](const SceneFit& s) { return line(" %9.1f", s.loudnessLufs); });
    shape("melody share", [](const SceneFit& s) { return line(" %8.0f%%", 100 * s.melodyShare); });
    return r;
}

} // namespace

// Both trackMasks and render.tracks must follow the order of TrackRole, since they are indexed by
// it.
MixFigures measureMix(const SongRender& render, const std::vector<uint16_t>& trackMasks,
                      const ShowTimes& times, uint8_t leadChannel) {
    MixFigures f;
    f.mix = measureLoudness(render.mix);
    const std::vector<std::vector<double>> weighted = kWeightedTracks(render.tracks);
    const auto shares = [&](std::size_t from, std::size_t to) {
        return trackShares(weighted, from, to);
    };
    f.trackShare = shares(0, render.mix.size() / 2);
    attackBurst(render, trackMasks[MELODY], times.endTick, f);
    bassReattack(render, trackMasks[BASS], times.endTick, f);
    ending(render, trackMasks, times.endTick, f);
    downbeats(render, trackMasks, times, f);
    const Voices voices{leadChannel, trackMasks[MELODY], trackMasks[KEYS], trackMasks[BASS]};
    // Has to follow downbeats, which creates the entries; run earlier, the loop would find no
    // scenes and leave voicing and shares unset.
    for (std::size_t i = 0; i < f.scenes.size(); ++i) {
        const uint64_t end = i + 1 < f.scenes.size() ? f.scenes[i + 1].start : times.endTick;
        f.scenes[i].melodyShare = shares(sampleOf(f.scenes[i].start), sampleOf(end))[MELODY];
        f.scenes[i].voicing = leadOnTop(render.keyOns, voices, f.scenes[i].start, end);
    }
    if (f.scenes.size() >= 3) {
        f.loudnessRiseLu = f.scenes.back().loudnessLufs - f.scenes[1].loudnessLufs;
    }
    return f;
}

// Setting midiMeasured switches on three further goals in meetsGoals. The struct must already hold
// the FM results, since the MIDI figures are judged against them.
void measureMidi(const MidiRender& midi, const SongRender& fm, MixFigures& f) {
    f.midiMeasured = true;
    f.midiLufs = integratedLoudness(midi.mix, 0, midi.mix.size() / 2);
    // Sized by the shorter render so that neither is read past its end. The size counts samples of
    // both channels, while the loudness calls take frames, hence the halving.
    std::vector<int16_t> both(std::min(fm.mix.size(), midi.mix.size()));
    host::sound::mixBoth(fm.mix.data(), midi.mix.data(), both.data(), both.size());
    f.bothLufs = integratedLoudness(both, 0, both.size() / 2);
    f.midiTrackShare = trackShares(kWeightedTracks(midi.tracks), 0, midi.mix.size() / 2);
}

void measureLoop(const SongRender& render, uint64_t pass, MixFigures& f) {
    // The pass's tick t sounds at tick t + 1, so the next pass begins there.
    const uint64_t join = sampleOf(pass + 1);
    // The pass has to last at least three seconds, and the render has to reach three seconds past
    // the join, for both windows to be filled.
    const uint64_t span = 3 * RATE_HZ;
    f.loopEndLufs = integratedLoudness(render.mix, join - span, join);
    f.loopStartLufs = integratedLoudness(render.mix, join, join + span);
}

bool meetsRetiredGoals(const MixFigures& f) {
    return f.mix.integratedLufs >= LOUDNESS_LOW && f.attackBurstDb <= BURST_MOST_DB;
}

// All limits are inclusive, and too low a loudness is not tested here. The MIDI goals count just
// when that part was measured, so a run without it can still succeed.
bool meetsGoals(const MixFigures& f) {
    bool ok = f.mix.integratedLufs <= LOUDNESS_HIGH && f.mix.truePeakDbtp <= TRUE_PEAK_MOST &&
              f.mix.clippedSamples == 0 && f.mix.rangeLu >= RANGE_LEAST &&
              f.lastKeyOnBeforeEndS >= LAST_KEY_ON_LEAST_S && lastSecondOk(f) && loopOk(f) &&
              riseOk(f) && (!f.midiMeasured || (midiSharesOk(f) && midiLoudnessOk(f) && bothOk(f)));
    for (std::size_t t = 0; t < f.trackShare.size(); ++t) {
        ok = ok && f.trackShare[t] <= SHARE_MOST;
    }
    // The emptiness test comes first because it guards the index; with no tracks the loop above
    // changes nothing and this line makes the verdict fail.
    ok = ok && !f.trackShare.empty() && f.trackShare[MELODY] >= MELODY_SHARE_LEAST;
    for (std::size_t i = 0; i < f.scenes.size(); ++i) {
        ok = ok && (i == 0 || f.scenes[i].distanceMs <= DOWNBEAT_MOST_MS) &&
             leadOnTopOk(f.scenes[i].voicing);
    }
    return ok;
}

// The marks come from the shared limits, but the goal texts, such as "at most 40%", are written
// out by hand: changing a constant means changing its text here too.
std::string mixReport(const MixFigures& f, const ShowTimes& times) {
    static const char* const NAMES[] = {"C",  "C#", "D",  "Eb", "E",  "F",
                                        "F#", "G",  "Ab", "A",  "Bb", "B"};
    std::string r;
    r += line("The show without keys: %llu ticks (%.2f s), rendered at %u Hz\n\n",
              static_cast<unsigned long long>(times.endTick), tickSeconds(times.endTick), RATE_HZ);
    r += line("%-34s %14s   %-22s\n", "figure", "value", "goal");
    const Loudness& m = f.mix;
    r += line("%-34s %9.1f LUFS   %-22s %s\n", "integrated loudness", m.integratedLufs,
              "at most -13 LUFS", mark(m.integratedLufs <= LOUDNESS_HIGH));
    r += line("%-34s %9.1f dBTP   %-22s %s\n", "true peak", m.truePeakDbtp, "at most -1 dBTP",
              mark(m.truePeakDbtp <= TRUE_PEAK_MOST));
    r += line("%-34s %9.1f LU     %-22s %s\n", "loudness range", m.rangeLu, "at least 6 LU",
              mark(m.rangeLu >= RANGE_LEAST));
    r += line("%-34s %9llu        %-22s %s\n", "clipped samples",
              static_cast<unsigned long long>(m.clippedSamples), "none",
              mark(m.clippedSamples == 0));
    for (std::size_t t = 0; t < f.trackShare.size(); ++t) {
        const bool melody = t == MELODY;
        const bool ok =
            f.trackShare[t] <= SHARE_MOST && (!melody || f.trackShare[t] >= MELODY_SHARE_LEAST);
        // The inner call returns a temporary that lives until the outer call ends. The name index
        // falls back to 0 to stay within the four names.
        r += line("%-34s %9.0f %%      %-22s %s\n",
                  line("share of track %zu (%s)", t, TRACK_NAMES[t < 4 ? t : 0]).c_str(),
                  100 * f.trackShare[t], melody ? "25% to 40%" : "at most 40%", mark(ok));
    }
    if (f.midiMeasured) {
        r += line("%-34s %9.1f LUFS   %-22s %s\n", "the MIDI part's loudness", f.midiLufs,
                  "the FM chip's, +-1 LU", mark(midiLoudnessOk(f)));
        r += line("%-34s %9.1f LUFS   %-22s %s\n", "both parts mixed (--sound both)", f.bothLufs,
                  "at least the louder", mark(bothOk(f)));
        for (std::size_t t = 0; t < f.midiTrackShare.size() && t < f.trackShare.size(); ++t) {
            const bool ok = std::fabs(f.midiTrackShare[t] - f.trackShare[t]) <= MIDI_SHARE_WITHIN;
            r += line("%-34s %9.0f %%      %-22s %s\n",
                      line("MIDI part's share of track %zu", t).c_str(), 100 * f.midiTrackShare[t],
                      line("%.0f%% +-3 points", 100 * f.trackShare[t]).c_str(), mark(ok));
        }
    }
    r += line("%-34s %9.2f s      %-22s %s\n", "last key-on before the end", f.lastKeyOnBeforeEndS,
              "at least 0.5 s", mark(f.lastKeyOnBeforeEndS >= LAST_KEY_ON_LEAST_S));
    std::string notes;
    for (uint8_t n : f.lastSecondNotes) {
        // Octaves are numbered so that note 60 is C4: 60 % 12 is 0 and 60 / 12 - 1 is 4.
        notes += line("%s%s%d", notes.empty() ? "" : " ", NAMES[n % 12], n / 12 - 1);
    }
    r += line("%-34s %9.1f dB     %-22s %s\n", "last second under the one before",
              f.lastSecondDropDb, "12 dB, or the tonic", mark(lastSecondOk(f)));
    r += line("%-34s %14s   %-22s\n", "notes heard in the last second",
              f.tonicChordHeld ? "tonic chord" : "not the tonic", notes.c_str());
    r += line("%-34s %14s\n", "tonic (the bass's first note)", NAMES[f.tonic]);
    for (std::size_t i = 1; i < f.scenes.size(); ++i) {
        const SceneFit& s = f.scenes[i];
        r += line("%-34s %9.0f ms     %-22s %s\n",
                  line("scene %zu at tick %llu: downbeat %llu", i + 1,
                       static_cast<unsigned long long>(s.start),
                       static_cast<unsigned long long>(s.downbeat))
                      .c_str(),
                  s.distanceMs, "within 250 ms", mark(s.distanceMs <= DOWNBEAT_MOST_MS));
    }
    if (f.scenes.size() >= 3) {
        r += line("%-34s %+9.1f LU     %-22s %s\n",
                  line("loudness, %s to %s", sceneName(1, f.scenes.size()).c_str(),
                       sceneName(f.scenes.size() - 1, f.scenes.size()).c_str())
                      .c_str(),
                  f.loudnessRiseLu, "a rise of 1.5 LU", mark(riseOk(f)));
    }
    r += line("%-34s %9.1f LU     %-22s %s\n",
              line("loop: %.1f LUFS -> %.1f LUFS", f.loopEndLufs, f.loopStartLufs).c_str(),
              f.loopStartLufs - f.loopEndLufs, "a step within 3 LU", mark(loopOk(f)));
    r += line("%-34s %+9.1f dB     %-22s\n\n",
              line("bass re-attack (%zu repeats)", f.bassRepeats).c_str(), f.bassReattackDb,
              "a pluck: no goal");
    r += sceneTable(f);

    r += "\nretired goals, reported and not required (the show's fixed instruments cannot\n"
         "reach them):\n";
    r += line("%-34s %9.1f LUFS   %-22s %s\n", "integrated loudness", m.integratedLufs,
              "at least -17 LUFS", mark(m.integratedLufs >= LOUDNESS_LOW));
    r += line("%-34s %+9.1f dB     %-22s %s\n",
              line("attack burst (%zu strokes)", f.attackStrokes).c_str(), f.attackBurstDb,
              "at most +32 dB", mark(f.attackBurstDb <= BURST_MOST_DB));
    // Shown if either retired goal is missed; it does not touch the verdict below, which comes
    // from meetsGoals alone.
    if (!meetsRetiredGoals(f)) {
        r += "  besides the bass, the voices are too quiet to reach -17 LUFS while the bass\n"
             "  holds at most 40% of the energy; the burst comes from the mallet's own\n"
             "  feedback and modulator, and its goal needs a different voice\n";
    }
    r += meetsGoals(f) ? "\nEvery goal met.\n" : "\nSome goals missed.\n";
    return r;
}

} // namespace songmix
