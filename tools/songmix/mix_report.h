// SPDX-License-Identifier: GPL-2.0-or-later
// The figures of a rendered song against the goals the show's tune is held
// to, and the report that prints them.
#pragma once

#include "tools/songmix/lead_on_top.h"
#include "tools/songmix/loudness.h"
#include "tools/songmix/midi_render.h"
#include "tools/songmix/scene_starts.h"
#include "tools/songmix/song_render.h"

#include <cstdint>
#include <string>
#include <vector>

namespace songmix {

struct SceneFit {
    uint64_t start = 0;    // ticks before the scene's first frame
    uint64_t downbeat = 0; // the nearest tick where the bass strikes with a tom or the keys
    double distanceMs = 0;
    double loudnessLufs = 0; // the scene's own integrated loudness
    double melodyShare = 0;  // the melody's share of the tracks' energy in the scene
    LeadOnTop voicing;
};

struct MixFigures {
    Loudness mix;
    // Each track's share of the K-weighted energy of the tracks played alone.
    std::vector<double> trackShare;
    // The MIDI part on the built-in synthesizer, when measured: its
    // integrated loudness and each track's share of it, as above.
    bool midiMeasured = false;
    double midiLufs = -1e9;
    std::vector<double> midiTrackShare;
    // Both parts mixed as the hosts mix them (--sound both).
    double bothLufs = -1e9;
    // Median, over the melody's key-on ticks, of the power above 10 kHz in
    // the 5 ms from the key-on over the same band's power 10 to 20 ms after it.
    double attackBurstDb = 0;
    std::size_t attackStrokes = 0;
    // Median, over the bass notes that repeat the channel's note before,
    // of the bass's power in the 30 ms after the key-on over the 30 ms before.
    double bassReattackDb = 0;
    std::size_t bassRepeats = 0;
    // The ending: the last key-on before the cut, how far the last second
    // lies below the second before, and the notes (not the toms') heard in
    // the last second.
    double lastKeyOnBeforeEndS = 0;
    double lastSecondDropDb = 0;
    std::vector<uint8_t> lastSecondNotes;
    uint8_t tonic = 0; // pitch class of the bass's first note
    bool tonicChordHeld = false;
    // The loop: loudness of the 3 s that end a pass and the 3 s that begin the next.
    double loopEndLufs = 0;
    double loopStartLufs = 0;
    // Every scene, the opening first (its downbeat unused).
    std::vector<SceneFit> scenes;
    // The last scene's loudness over the first page's (the scene after the
    // opening); 0 with fewer than three scenes.
    double loudnessRiseLu = 0;
};

// The roles of the four tracks in the show's tune.
enum TrackRole : uint8_t { MELODY = 0, TOMS = 1, KEYS = 2, BASS = 3 };

// leadChannel: the melody track's channel that plays the tune itself.
MixFigures measureMix(const SongRender& render, const std::vector<uint16_t>& trackMasks,
                      const ShowTimes& times, uint8_t leadChannel);
// The MIDI part's figures, and both parts mixed (fm: the FM chip's render).
void measureMidi(const MidiRender& midi, const SongRender& fm, MixFigures& figures);
// The loop figures, from a render (the mix alone) that runs past the pass.
void measureLoop(const SongRender& twoPasses, uint64_t passTicks, MixFigures& figures);

// Each figure with its goal, and whether it meets it.
std::string mixReport(const MixFigures& figures, const ShowTimes& times);
// Every goal; songmix --strict holds a tune to them.
bool meetsGoals(const MixFigures& figures);
// The two goals no arrangement reaches with the show's fixed instruments,
// retired and only reported: integrated loudness of at least -17 LUFS (too
// loud, above -13, is still a goal) and the mallet's attack burst.
bool meetsRetiredGoals(const MixFigures& figures);

} // namespace songmix
