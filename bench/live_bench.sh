#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Times a whole live show under a private X server with SDL's dummy audio
# driver: processor time over wall time for the whole process, beside what
# the FM emulator alone took for the same seconds of audio in the same run;
# start-up to the first frame; the audio buffering.
#
#   bench/live_bench.sh [--stand-in FRAMES] [--build DIR] [--screen WxH] [-- OPTIONS]
#
# It runs the show from data/; --stand-in runs the live tests' stand-in
# program for FRAMES frames instead. OPTIONS go to the program (for example
# --scale 2 or --no-audio). The default screen, 1920x1080, gives the default
# window of 4 x 320x240.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
what=show
frames=0
screen=1920x1080
while [ $# -gt 0 ]; do
    case $1 in
    --stand-in) what=stand-in; frames=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --screen) screen=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "live_bench.sh: unknown argument $1" >&2; exit 64 ;;
    esac
done

command -v xvfb-run >/dev/null || { echo "live_bench.sh: xvfb-run is needed (apt-get install xvfb xauth)" >&2; exit 69; }

if [ $what = show ]; then
    program=$build/show
    cd "$root/data"
else
    program=$build/live_stand_in
fi
[ -x "$program" ] || { echo "live_bench.sh: build $program first" >&2; exit 69; }

log=$(mktemp)
trap 'rm -f "$log"' EXIT
echo "running $what under Xvfb ${screen}x24, SDL_AUDIODRIVER=dummy: $program $*" >&2
SHOW_TIMING=1 SDL_AUDIODRIVER=dummy LIVE_STAND_IN_FRAMES=$frames \
    xvfb-run -a -s "-screen 0 ${screen}x24" "$program" "$@" 2>"$log" || {
    status=$?
    cat "$log" >&2
    echo "live_bench.sh: the run ended with $status" >&2
    exit $status
}
grep -v '^show: timing:' "$log" >&2 || true
grep '^show: timing:' "$log" | sed 's/^show: timing: //'

whole=$(sed -n 's/.*processor: \([0-9.]*\)% of one core/\1/p' "$log")
fm=$(sed -n 's/^show: timing: FM emulator .*: \([0-9.]*\)% of one core/\1/p' "$log")
if [ -n "$whole" ] && [ -n "$fm" ]; then
    awk -v w="$whole" -v f="$fm" 'BEGIN { printf "whole run %.2f%% of one core = %.2f x the FM emulator alone (%.2f%%); everything else %.2f%%\n", w, w / f, f, w - f }'
fi
