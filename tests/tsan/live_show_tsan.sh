#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# The live host under ThreadSanitizer: the show plays for a few seconds in a
# window on a private Xvfb, once with its ticks from the audio callback
# (SDL's dummy driver), once from the clock thread (no audio driver at all)
# and once from both, the clock taking over when the sound card goes; then
# SIGTERM ends it in order. Any report of ThreadSanitizer, or an
# exit other than 128 + SIGTERM, fails the run. SHOW_TIMING has the host
# read the audio figures on the way out, across the threads too.
#
#   tests/tsan/live_show_tsan.sh BUILD_DIR [SECONDS]
set -u
build=${1:?usage: live_show_tsan.sh BUILD_DIR [SECONDS]}
seconds=${2:-6}
root=$(cd "$(dirname "$0")/../.." && pwd)
show=$(cd "$build" && pwd)/show
[ -x "$show" ] || { echo "live_show_tsan: no $show" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "live_show_tsan: Xvfb is not installed" >&2; exit 2; }

work=$(mktemp -d)
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# The server writes its display number once it takes connections.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { echo "live_show_tsan: Xvfb did not start" >&2; exit 2; }
display=:$(head -n 1 "$work/display")

# The show reads its font from the current directory.
cd "$root/data" || exit 2
failed=0
# run NAME AUDIO_DRIVER [FILE_SIZE_LIMIT_KIB]
run() {
    name=$1
    audio_driver=$2
    limit=${3:-unlimited}
    log="$work/$name.log"
    # The subshell becomes the show (exec), so $! is the show.
    (
        ulimit -f "$limit"
        trap '' XFSZ
        exec env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY="$display" \
            SDL_AUDIODRIVER="$audio_driver" SDL_DISKAUDIOFILE="$work/audio.raw" SHOW_TIMING=1 \
            TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1" \
            "$show" --no-midi-device
    ) >"$log" 2>&1 &
    pid=$!
    sleep "$seconds"
    kill -TERM "$pid" 2>/dev/null
    wait "$pid"
    status=$?
    if grep -q "ThreadSanitizer" "$log" || [ "$status" -ne 143 ]; then
        echo "live_show_tsan: $name: FAILED (exit $status)"
        cat "$log"
        failed=1
    else
        echo "live_show_tsan: $name: no report in ${seconds} s, exit $status"
        sed 's/^/    /' "$log"
    fi
}

run "ticks from the audio callback" dummy
run "ticks from the clock thread" none
# SDL's disk driver loses its device once its file reaches the size limit,
# a second or two in: the clock thread takes over while the show plays.
run "the audio device lost while playing" disk 400
exit $failed
