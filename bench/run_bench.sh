#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Every performance figure of the show measured in one run on this machine,
# printed as one Markdown table with the goal beside each figure.
#
#   bench/run_bench.sh [BUILD_DIR]        (default: build; `make bench` runs it)
#
# Goals are ratios, so they hold however fast the machine is: a capture is
# timed against the FM emulator rendering the same audio alone, the live
# host's processor time against that emulator too, the kernels against a
# 64 KiB memcpy, the picture's kernels against a memcpy of their output.
# With the built-in synthesizer heard (--sound both), the capture and the
# live show are timed again, against the emulator and the synthesizer alone.
# Last, bench/live_matrix.sh runs the live show at every window scale, through
# a PulseAudio server of its own and with every core busy beside it.
#
#   RUNS=N          repeats each capture measurement N times, keeps the best (3)
#   LIVE_SECONDS=S  ends the live run after S seconds instead of the whole show
#   LIVE_SCREEN     the virtual screen the live run opens its window on
#                   (1920x1080x24: the window is 1280x960, as on such a desktop)
#   CRT_SECONDS=S   each of the four runs that price the CRT look lasts S s (20)
#   MATRIX_SECONDS=S each run of live_matrix.sh lasts S s (30)
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-build}
case $BUILD in /*) ;; *) BUILD=$ROOT/$BUILD ;; esac
RUNS=${RUNS:-3}
LIVE_SECONDS=${LIVE_SECONDS:-}
LIVE_SCREEN=${LIVE_SCREEN:-1920x1080x24}
CRT_SECONDS=${CRT_SECONDS:-20}

for tool in /usr/bin/time xvfb-run; do
    if ! command -v "$tool" >/dev/null; then
        echo "run_bench.sh: $tool is missing (make deps installs it)" >&2
        exit 1
    fi
done

cmake --build "$BUILD" --target show kernel_bench picture_bench scene_bench capture_bench >/dev/null
SHOW=$BUILD/show

WORK=$(mktemp -d "${TMPDIR:-/tmp}/show-bench-XXXXXX")
trap 'rm -rf "$WORK"' EXIT INT TERM
cp "$ROOT/data/8x8.fnt" "$WORK/8x8.fnt"
cd "$WORK"

say() { echo "$*" >&2; }
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'; }
max() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b > a) ? b : a }'; }

# Runs a command under /usr/bin/time into an empty folder after a sync, so
# neither freeing the last capture's frames nor writing them back is timed
# with it; sets WALL (s) and RSS (KiB).
timed() {
    rm -rf "$WORK/out"
    mkdir "$WORK/out"
    sync
    /usr/bin/time -f "%e %M" -o "$WORK/time" "$@" >"$WORK/log" 2>&1 || {
        cat "$WORK/log" >&2
        exit 1
    }
    read -r WALL RSS <"$WORK/time"
}

say "kernels..."
"$BUILD/bench/kernel_bench" >"$WORK/kernels.txt"
"$BUILD/bench/picture_bench" --benchmark_repetitions=5 >"$WORK/pictures.txt"
say "frames of every scene..."
"$BUILD/bench/scene_bench" >"$WORK/scenes.txt"

say "captures, best of $RUNS..."
FM="" SYNTH="" FULL="" BOTH="" QUIET="" PEAK="" BOTHPEAK=""
i=0
while [ "$i" -lt "$RUNS" ]; do
    "$BUILD/bench/capture/capture_bench" fm-alone >"$WORK/fm.txt"
    FM=$(min "$FM" "$(sed -n 's/^seconds //p' "$WORK/fm.txt")")
    "$BUILD/bench/capture/capture_bench" synth-alone >"$WORK/synth.txt"
    SYNTH=$(min "$SYNTH" "$(sed -n 's/^seconds //p' "$WORK/synth.txt")")
    timed "$SHOW" --capture out --sound both
    BOTH=$(min "$BOTH" "$WALL")
    BOTHPEAK=$(max "$BOTHPEAK" "$RSS")
    timed "$SHOW" --capture out
    FULL=$(min "$FULL" "$WALL")
    PEAK=$(max "$PEAK" "$RSS")
    timed "$SHOW" --capture out --no-audio
    QUIET=$(min "$QUIET" "$WALL")
    i=$((i + 1))
done
TICKS=$(sed -n 's/.*"ticks": \([0-9]*\).*/\1/p' out/capture.json)
FM_AUDIO=$(sed -n 's/.*(\([0-9.]*\) s of audio).*/\1/p' "$WORK/fm.txt")

if [ -n "$LIVE_SECONDS" ]; then
    say "the live show for $LIVE_SECONDS s under Xvfb..."
    STOP="timeout --foreground -s TERM $LIVE_SECONDS"
else
    say "the whole show live under Xvfb (about two minutes, then as long again for the paced emulator)..."
    STOP=""
fi
# The clock starts just before the show's process does, so start-up counts
# loading the program and its libraries too.
SHOW_TIMING=1 SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 $LIVE_SCREEN" \
    sh -c 'date +%s.%N >"$1/start"; shift; exec "$@"' sh "$WORK" $STOP "$SHOW" \
    >"$WORK/live.txt" 2>&1 || {
    code=$?
    # 124: a shortened run that timeout ended.
    if [ -z "$LIVE_SECONDS" ] || [ "$code" -ne 124 ]; then
        cat "$WORK/live.txt" >&2
        exit 1
    fi
}
grep -q "first frame at" "$WORK/live.txt" || {
    cat "$WORK/live.txt" >&2
    echo "run_bench.sh: the live show put no frame on screen" >&2
    exit 1
}

# Then the FM emulator alone on the same audio, paced as the live host's
# audio callbacks ask for it: what the emulator costs in real time. After
# the live run, not beside it: side by side, each disturbed the other.
say "the FM emulator alone, paced in real time (as long again)..."
"$BUILD/bench/capture/capture_bench" fm-paced "${LIVE_SECONDS:-0}" >"$WORK/paced.txt"

# Again with the built-in synthesizer beside the FM chip, and then the two
# alone, paced the same way.
say "the live show with --sound both under Xvfb, then the FM emulator and the synthesizer paced..."
SHOW_TIMING=1 SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 $LIVE_SCREEN" \
    sh -c 'date +%s.%N >"$1/start-both"; shift; exec "$@"' sh "$WORK" $STOP "$SHOW" --sound both \
    >"$WORK/live-both.txt" 2>&1 || {
    code=$?
    if [ -z "$LIVE_SECONDS" ] || [ "$code" -ne 124 ]; then
        cat "$WORK/live-both.txt" >&2
        exit 1
    fi
}
grep -q "first frame at" "$WORK/live-both.txt" || {
    cat "$WORK/live-both.txt" >&2
    echo "run_bench.sh: the live show with --sound both put no frame on screen" >&2
    exit 1
}
"$BUILD/bench/capture/capture_bench" both-paced "${LIVE_SECONDS:-0}" >"$WORK/paced-both.txt"

# The CRT look's price: the first CRT_SECONDS of the show with and without
# --crt, through OpenGL (the graphics-card path: the shader; under Xvfb Mesa's
# llvmpipe runs it on the processor) and through the window surface.
crtRun() {
    name=$1 renderer=$2
    shift 2
    if [ -n "$renderer" ]; then
        set -- env SDL_RENDER_DRIVER="$renderer" "$SHOW" "$@"
    else
        set -- env -u SDL_RENDER_DRIVER "$SHOW" "$@"
    fi
    SHOW_TIMING=1 SDL_AUDIODRIVER=dummy \
        xvfb-run -a -s "-screen 0 $LIVE_SCREEN" timeout --foreground -s TERM "$CRT_SECONDS" \
        "$@" >"$WORK/crt-$name.txt" 2>&1 || {
        code=$?
        if [ "$code" -ne 124 ]; then
            cat "$WORK/crt-$name.txt" >&2
            exit 1
        fi
    }
}
say "the CRT look: four runs of $CRT_SECONDS s..."
crtRun gl opengl
crtRun gl-crt opengl --crt
crtRun surface ""
crtRun surface-crt "" --crt

CPU_MODEL=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
echo "Measured $(date -u +%Y-%m-%d) on $(nproc) × ${CPU_MODEL:-unknown processor}" \
    "($(uname -sm)), build $(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$BUILD/CMakeCache.txt")," \
    "with \`make bench\`."
echo
awk -v fm="$FM" -v synth="$SYNTH" -v both="$BOTH" -v full="$FULL" -v quiet="$QUIET" -v peak="$PEAK" -v bothPeak="$BOTHPEAK" -v ticks="$TICKS" \
    -v fmAudio="$FM_AUDIO" -v runs="$RUNS" -v start="$(cat "$WORK/start")" -v bothStart="$(cat "$WORK/start-both")" \
    -v paced="$(sed -n 's/^seconds //p' "$WORK/paced.txt")" \
    -v pacedAudio="$(sed -n 's/^audio //p' "$WORK/paced.txt")" \
    -v pacedBoth="$(sed -n 's/^seconds //p' "$WORK/paced-both.txt")" \
    -v pacedBothAudio="$(sed -n 's/^audio //p' "$WORK/paced-both.txt")" \
    -v whole="$([ -z "$LIVE_SECONDS" ] && echo 1 || echo 0)" -v crtSeconds="$CRT_SECONDS" '
function verdict(ok) { return ok ? "met" : "**missed**" }
function row(figure, value, goal, ok) {
    printf "| %s | %s | %s | %s |\n", figure, value, goal, goal == "" ? "" : verdict(ok)
}
FILENAME ~ /kernels.txt$/ {
    if ($1 == "kernel") { inTable = 1; next }
    if (inTable && $1 ~ /^BM_/) { name = substr($1, 4); kernelUs[name] = $2; kernelX[name] = $3; order[++kernels] = name }
    next
}
FILENAME ~ /pictures.txt$/ {
    if ($1 == "kernel") { inPictures = 1; next }
    if (inPictures && $1 ~ /^BM_/) {
        name = $1; sub(/^BM_/, "", name)
        pictureUs[name] = $2; pictureX[name] = $3; memcpyUs[name] = $5; pictureOrder[++pictures] = name
    }
    next
}
FILENAME ~ /scenes.txt$/ {
    if ($1 == "scene") { inScenes = 1; next }
    if (inScenes && NF >= 6) {
        name = $1; for (f = 2; f <= NF - 5; ++f) name = name " " $f
        scene[++scenes] = name; medianUs[name] = $(NF - 3); p99Us[name] = $(NF - 2); firstUs[name] = $NF
    }
    next
}
FILENAME ~ /crt-[a-z-]*.txt$/ {
    run = FILENAME; sub(/.*crt-/, "", run); sub(/\.txt$/, "", run)
    if ($0 ~ / s wall, /) crtCpu[run] = $6 / $3
    if ($0 ~ /frame intervals/) { crtIntervals[run] = $3; crtMedian[run] = $7; crtLow[run] = $11; crtHigh[run] = $14; crtLongest[run] = $17; w = $19; sub(/%/, "", w); crtWithin[run] = w }
    if ($0 ~ /presented through/) { p = $0; sub(/.*presented through the /, "", p); sub(/,.*/, "", p); crtPresenter[run] = p }
    next
}
FILENAME ~ /live-both.txt$/ {
    if ($0 ~ / s wall, /) { bothWall = $3; bothCpu = $6 }
    if ($0 ~ /FM emulator .* of audio/) { bothChip = $5; bothAudio = $8 }
    if ($0 ~ /timing: synthesizer .* of audio/) { bothSynth = $4; synthSkipped = $(NF - 6) }
    if (match($0, /longest [0-9.]+ ms \([0-9.]+% of its period\), in processor time [0-9.]+ ms \([0-9.]+%/)) {
        split(substr($0, RSTART, RLENGTH), lw, /[ (%),]+/); longestMs = lw[2]; longestShare = lw[4]; longestCpuMs = lw[11]; longestCpuShare = lw[13]
    }
    if ($0 ~ /first frame at/) bothFirstAt = $6
    next
}
FILENAME ~ /live.txt$/ {
    if ($0 ~ /first frame at/) firstAt = $6
    if ($0 ~ / s wall, /) { liveWall = $3; liveCpu = $6 }
    if ($0 ~ /frame intervals/) {
        intervals = $3; ivMedian = $7; ivLow = $11; ivHigh = $14; ivLongest = $17; ivWithin = $19
        sub(/%/, "", ivWithin)
    }
    if ($0 ~ /FM emulator .* of audio/) { liveChip = $5; liveAudio = $8 }
    if ($0 ~ /presented through/) { presenter = $0; sub(/.*presented through the /, "", presenter); sub(/,.*/, "", presenter) }
    next
}
END {
    show = ticks * 19886 / 1193182
    print "| figure | measured | goal | |"
    print "|---|---|---|---|"
    row("whole show captured with audio, over the FM emulator alone for the same audio",
        sprintf("%.3f× (%.2f s / %.2f s)", full / fm, full, fm), "at most 1.15×", full / fm <= 1.15)
    row("whole show captured with `--no-audio`, show time over wall time",
        sprintf("%.0f× (%.1f s of show in %.2f s)", show / quiet, show, quiet), "at least 200×", show / quiet >= 200)
    floor = fm > synth ? fm : synth
    row("whole show captured with `--sound both`, over the slower of the FM emulator and the synthesizer alone for the same audio (each renders on a thread of its own)",
        sprintf("%.3f× (%.2f s / %.2f s; FM %.2f s, synthesizer %.2f s)", both / floor, both, floor, fm, synth), "at most 1.15×", both / floor <= 1.15)
    row("FM emulator alone, show time over its time", sprintf("%.0f× (%.2f%% of a core)", show / fm, 100 * fm / show), "", 1)
    row("synthesizer alone, show time over its time", sprintf("%.0f× (%.2f%% of a core)", show / synth, 100 * synth / show), "", 1)
    row("peak memory of a capture with audio", sprintf("%.1f MiB", peak / 1024), "", 1)
    row("peak memory of a capture with `--sound both`", sprintf("%.1f MiB", bothPeak / 1024), "at most 64 MiB", bothPeak / 1024 <= 64)
    span = whole ? "whole show" : sprintf("first %.0f s", liveWall)
    fmLive = paced * liveAudio / pacedAudio
    row(sprintf("live playback CPU, %s, over the FM emulator alone paced as the audio callbacks ask, for the same %.1f s of audio", span, liveAudio),
        sprintf("%.2f× (%.2f%% of a core / %.2f%%)", liveCpu / fmLive, 100 * liveCpu / liveWall, 100 * fmLive / liveWall),
        "at most 2×", liveCpu / fmLive <= 2)
    fmBatch = fm * liveAudio / fmAudio
    row("live playback CPU over the FM emulator alone rendering the same audio in one go",
        sprintf("%.2f× (%.2f%% of a core / %.2f%%)", liveCpu / fmBatch, 100 * liveCpu / liveWall, 100 * fmBatch / liveWall), "", 1)
    row("live: the FM emulator inside the live run",
        sprintf("%.2f%% of a core", 100 * liveChip / liveWall), "", 1)
    bothPaced = pacedBoth * bothAudio / pacedBothAudio
    row(sprintf("live playback CPU with `--sound both`, %s, over the FM emulator plus the synthesizer alone paced as the audio callbacks ask, for the same %.1f s of audio", span, bothAudio),
        sprintf("%.2f× (%.2f%% of a core / %.2f%%)", bothCpu / bothPaced, 100 * bothCpu / bothWall, 100 * bothPaced / bothWall),
        "at most 2×", bothCpu / bothPaced <= 2)
    row("live with `--sound both`: the FM emulator / the synthesizer inside the run, and the frames the synthesizer sat out over its budget",
        sprintf("%.2f%% / %.2f%% of a core, %d frames", 100 * bothChip / bothWall, 100 * bothSynth / bothWall, synthSkipped), "", 1)
    row("live with `--sound both`: the longest audio callback, processor time as a share of its period",
        sprintf("%.1f%% (%.2f ms)", longestCpuShare, longestCpuMs), "at most 25%", longestCpuShare != "" && longestCpuShare <= 25)
    row("live with `--sound both`: the longest audio callback in wall time (the machine'"'"'s other work included)",
        sprintf("%.1f%% (%.2f ms)", longestShare, longestMs), "", 1)
    row("live with `--sound both`: start-up to first frame on screen (the SoundFont loaded first)",
        sprintf("%.0f ms", 1000 * (bothFirstAt - bothStart)), "at most 120 ms", 1000 * (bothFirstAt - bothStart) <= 120)
    worst = ""
    for (i = 1; i <= scenes; ++i) if (worst == "" || p99Us[scene[i]] > p99Us[worst]) worst = scene[i]
    row(sprintf("per-frame drawing, worst scene (%s), 99th percentile", worst),
        sprintf("%.3f ms", p99Us[worst] / 1000), "at most 0.5 ms", p99Us[worst] <= 500)
    for (i = 1; i <= scenes; ++i)
        row(sprintf("per-frame drawing, %s: median / 99th percentile / its first frame", scene[i]),
            sprintf("%.3f / %.3f / %.2f ms", medianUs[scene[i]] / 1000, p99Us[scene[i]] / 1000, firstUs[scene[i]] / 1000), "", 1)
    row("start-up to first frame on screen (live)", sprintf("%.0f ms", 1000 * (firstAt - start)), "at most 100 ms", 1000 * (firstAt - start) <= 100)
    row(sprintf("frame presentation interval (live, 30 fps, %s), within ±2 ms of 33.3 ms", presenter),
        sprintf("%.2f%% of %d (1st pct %.1f, median %.1f, 99th %.1f, longest %.1f ms)", ivWithin, intervals, ivLow, ivMedian, ivHigh, ivLongest),
        "99%", ivWithin >= 99)
    crtSpan = sprintf("first %.0f s", crtSeconds)
    row(sprintf("live CPU with `--crt` over without, graphics-card path (%s vs %s), %s", crtPresenter["gl-crt"], crtPresenter["gl"], crtSpan),
        sprintf("%.2f× (%.2f%% / %.2f%% of a core)", crtCpu["gl-crt"] / crtCpu["gl"], 100 * crtCpu["gl-crt"], 100 * crtCpu["gl"]),
        "at most 1.2×", crtCpu["gl-crt"] / crtCpu["gl"] <= 1.2)
    row(sprintf("live CPU with `--crt` over without, %s vs %s, %s", crtPresenter["surface-crt"], crtPresenter["surface"], crtSpan),
        sprintf("%.2f× (%.2f%% / %.2f%% of a core)", crtCpu["surface-crt"] / crtCpu["surface"], 100 * crtCpu["surface-crt"], 100 * crtCpu["surface"]),
        "at most 1.5×", crtCpu["surface-crt"] / crtCpu["surface"] <= 1.5)
    row(sprintf("frame presentation interval without `--crt` (live, 30 fps, %s, %s), within ±2 ms of 33.3 ms", crtPresenter["surface"], crtSpan),
        sprintf("%.2f%% of %d (longest %.1f ms)", crtWithin["surface"], crtIntervals["surface"], crtLongest["surface"]), "", 1)
    for (k = 1; k <= 2; ++k) {
        run = k == 1 ? "gl-crt" : "surface-crt"
        plain = k == 1 ? "gl" : "surface"
        # As without it, to within a point.
        row(sprintf("frame presentation interval with `--crt` (live, 30 fps, %s, %s), within ±2 ms of 33.3 ms", crtPresenter[run], crtSpan),
            sprintf("%.2f%% of %d (1st pct %.1f, median %.1f, 99th %.1f, longest %.1f ms)", crtWithin[run], crtIntervals[run], crtLow[run], crtMedian[run], crtHigh[run], crtLongest[run]),
            sprintf("as without it (%.2f%%), to within a point", crtWithin[plain]), crtWithin[run] >= crtWithin[plain] - 1)
    }
    for (i = 1; i <= pictures; ++i) {
        name = pictureOrder[i]
        if (name ~ /^memcpy/) continue
        split(name, part, "/"); size = part[2] "×" part[3]
        what = part[1] == "SharpScaler" ? "`SharpScaler::scale`" : part[1] == "CrtLook" ? "`CrtLook::render`" : part[1] == "CrtLook_avx2" ? "`CrtLook::render`, 256-bit kernel" : "`CrtLook::render`, portable kernel"
        goal = ""; ok = 1
        if (name == "SharpScaler/1280/960") { goal = "at most 1.3× and 0.07 ms"; ok = pictureX[name] <= 1.3 && pictureUs[name] <= 70 }
        if (name == "CrtLook/1280/960") { goal = "at most 8×"; ok = pictureX[name] <= 8 }
        row(sprintf("%s at %s vs a memcpy of its output (%.1f µs)", what, size, memcpyUs[name]),
            sprintf("%.2f× (%.1f µs)", pictureX[name], pictureUs[name]), goal, ok)
    }
    for (i = 1; i <= kernels; ++i) {
        name = order[i]
        if (name == "memcpy") continue
        goal = ""; ok = 1
        if (name == "composeLayers" || name == "wobbleCopy") { goal = "at most 2×"; ok = kernelX[name] <= 2 }
        if (name ~ /^drawWarpGrid/ || name == "rotozoom") { goal = "at most 8×"; ok = kernelX[name] <= 8 }
        row(sprintf("`%s` vs memcpy 64 KiB (%.1f µs)", name, kernelUs["memcpy"]),
            sprintf("%.2f× (%.1f µs)", kernelX[name], kernelUs[name]), goal, ok)
    }
}' "$WORK/kernels.txt" "$WORK/pictures.txt" "$WORK/scenes.txt" "$WORK/live.txt" "$WORK/live-both.txt" \
    "$WORK/crt-gl.txt" "$WORK/crt-gl-crt.txt" "$WORK/crt-surface.txt" "$WORK/crt-surface-crt.txt"

# The live show across scales, sound drivers and load: more rows of the same table.
"$ROOT/bench/live_matrix.sh" "$BUILD" "$WORK"
