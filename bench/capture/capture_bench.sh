#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Times whole captures against the FM emulator alone, side by side in one
# run, and reports the two speed ratios and the peak memory.
#
#   bench/capture/capture_bench.sh [BUILD_DIR]      (default: build)
#
# RUNS=N (default 3) repeats every measurement and keeps the fastest. Two
# shows are measured: the real one (meaningful once it has scenes) and a
# stand-in of the show's length and about its load (--synthetic). Each
# also gets an allocation count: captures of two lengths, whose difference
# is what the extra frames and ticks allocated (the goal is 0).
set -eu

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${1:-build}
case $BUILD in /*) ;; *) BUILD=$ROOT/$BUILD ;; esac
RUNS=${RUNS:-3}

if [ ! -x /usr/bin/time ]; then
    echo "Installing time (for the peak memory)"
    SUDO=$([ "$(id -u)" -eq 0 ] || echo sudo)
    $SUDO apt-get install -y -qq time >/dev/null
fi

cmake --build "$BUILD" --target show capture_bench >/dev/null
SHOW=$BUILD/show
BENCH=$BUILD/bench/capture/capture_bench

WORK=$(mktemp -d "${TMPDIR:-/tmp}/capture-bench-XXXXXX")
trap 'rm -rf "$WORK"' EXIT INT TERM
if [ -f "$ROOT/data/8x8.fnt" ]; then
    cp "$ROOT/data/8x8.fnt" "$WORK/8x8.fnt"
else
    cp "$ROOT/tests/fixtures/small.fnt" "$WORK/8x8.fnt"
fi
cd "$WORK"

# Runs a command under /usr/bin/time; sets WALL (s) and RSS (KiB). Each
# capture goes to an empty folder after a sync, so neither freeing the last
# run's 217 MB of frames nor writing them back to disk is timed with it.
timed() {
    rm -rf "$WORK/out"
    mkdir "$WORK/out"
    sync
    /usr/bin/time -f "%e %M" -o "$WORK/time" "$@" >"$WORK/log" 2>&1 || {
        cat "$WORK/log"
        exit 1
    }
    read -r WALL RSS <"$WORK/time"
}

# The emulator's own time, as capture_bench measures it without start-up.
fm_alone() {
    "$BENCH" fm-alone "$@" >"$WORK/log"
    sed -n 's/^seconds //p' "$WORK/log"
}

min() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'; }
max() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b > a) ? b : a }'; }

measure() {
    label=$1
    shift
    flag=${1:-}
    fm="" full="" quiet="" peak=""
    i=0
    while [ "$i" -lt "$RUNS" ]; do
        fm=$(min "$fm" "$(fm_alone "$@")")
        if [ "$label" = show ]; then
            timed "$SHOW" --capture out
        else
            timed "$BENCH" capture out "$@"
        fi
        full=$(min "$full" "$WALL")
        peak=$(max "$peak" "$RSS")
        if [ "$label" = show ]; then
            timed "$SHOW" --capture out --no-audio
        else
            timed "$BENCH" capture out --no-audio "$@"
        fi
        quiet=$(min "$quiet" "$WALL")
        peak=$(max "$peak" "$RSS")
        i=$((i + 1))
    done
    ticks=$(sed -n 's/.*"ticks": \([0-9]*\).*/\1/p' out/capture.json)
    frames=$(sed -n 's/.*"frames": \([0-9]*\).*/\1/p' out/capture.json)
    awk -v label="$label" -v fm="$fm" -v full="$full" -v quiet="$quiet" -v peak="$peak" \
        -v ticks="$ticks" -v frames="$frames" -v runs="$RUNS" 'BEGIN {
        show = ticks * 19886 / 1193182
        printf "%s: %d frames, %d ticks, %.1f s of show (best of %d)\n", label, frames, ticks, show, runs
        printf "  FM emulator alone          %7.3f s\n", fm
        printf "  whole capture with audio   %7.3f s   %.3fx the emulator alone (goal <= 1.15x)\n", full, (fm > 0 ? full / fm : 0)
        printf "  whole capture --no-audio   %7.3f s   %.0fx faster than the show plays (goal >= 200x)\n", quiet, (quiet > 0 ? show / quiet : 0)
        printf "  peak memory                %7.1f MiB (goal < 64 MiB)\n", peak / 1024
        if (ticks == 0) print "  (no ticks: this show has no scenes yet, so its ratios mean nothing)"
    }'
    "$BENCH" allocations out $flag | sed 's/^/  /'
}

echo "Machine: $(nproc) cores, $(uname -m)"
measure show
measure stand-in --synthetic
