#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# The live host under ThreadSanitizer, in a window on a private Xvfb.
#
# Twice the show is walked through to its own end: a Space press and release
# goes to its window every KEY_SECONDS, so every scene is cut short in turn
# (the opening plays up to its spin, which the first key event cuts), the
# background of each later scene is generated while the ticks go on, and the
# show ends by itself after the greetings with exit 0: once with its ticks
# from the audio callback (SDL's dummy driver), once from the clock thread
# (no audio driver at all). The walks use a window of scale 1, which keeps
# the show near its full frame rate under ThreadSanitizer.
#
# Once more, at the default scale, the show plays for SECONDS while SDL's
# disk driver loses its device under a file size limit, so the clock thread
# takes over while the show plays; then SIGTERM ends it in order (exit 143).
#
# Any report of ThreadSanitizer fails the run, as does a walk that does not
# end by itself within WALK_LIMIT seconds or any other exit. SHOW_TIMING has
# the host read the audio figures on the way out, across the threads too.
#
#   tests/tsan/live_show_tsan.sh BUILD_DIR [SECONDS]
set -u
build=${1:?usage: live_show_tsan.sh BUILD_DIR [SECONDS]}
seconds=${2:-8}
key_seconds=${KEY_SECONDS:-3}
walk_limit=${WALK_LIMIT:-300}
root=$(cd "$(dirname "$0")/../.." && pwd)
show=$(cd "$build" && pwd)/show
[ -x "$show" ] || { echo "live_show_tsan: no $show" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "live_show_tsan: Xvfb is not installed" >&2; exit 2; }
command -v xdotool >/dev/null || { echo "live_show_tsan: xdotool is not installed" >&2; exit 2; }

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
now() { date +%s; }

# start NAME AUDIO_DRIVER FILE_SIZE_LIMIT_KIB [SHOW_ARGUMENT...]: the show in
# the background, its output in $log, its process id in $pid.
start() {
    log="$work/$1.log"
    audio_driver=$2
    limit=$3
    shift 3
    # The subshell becomes the show (exec), so $! is the show.
    (
        ulimit -f "$limit"
        trap '' XFSZ
        exec env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY="$display" \
            SDL_AUDIODRIVER="$audio_driver" SDL_DISKAUDIOFILE="$work/audio.raw" SHOW_TIMING=1 \
            TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1" \
            "$show" --no-midi-device "$@"
    ) >"$log" 2>&1 &
    pid=$!
    began=$(now)
}

# judge NAME STATUS EXPECTED WHAT
judge() {
    if grep -q "ThreadSanitizer" "$log" || [ "$2" -ne "$3" ]; then
        echo "live_show_tsan: $1: FAILED (exit $2, $4)"
        cat "$log"
        failed=1
    else
        echo "live_show_tsan: $1: no report, exit $2, $4"
        sed 's/^/    /' "$log"
    fi
}

# walk NAME AUDIO_DRIVER: keys until the show ends by itself.
walk() {
    start "$1" "$2" unlimited --scale 1
    # Only the show's window has a name on this server.
    window=$(DISPLAY="$display" timeout 60 xdotool search --sync --onlyvisible --name '.+' |
        head -n 1)
    keys=0
    polls=0
    # Polled every half second, so the end is seen when it comes.
    while kill -0 "$pid" 2>/dev/null && [ $(($(now) - began)) -lt "$walk_limit" ]; do
        if [ $((polls % (2 * key_seconds))) -eq 0 ] && [ -n "$window" ]; then
            # Sent to the window itself, as the window tests do: no window
            # manager gives it the focus.
            DISPLAY="$display" xdotool key --window "$window" space 2>/dev/null &&
                keys=$((keys + 1))
        fi
        polls=$((polls + 1))
        sleep 0.5
    done
    ended=
    kill -0 "$pid" 2>/dev/null && { ended=" (still playing after $walk_limit s: SIGTERM)"; kill -TERM "$pid"; }
    wait "$pid"
    judge "$1" $? 0 "$keys Space keys, $(($(now) - began)) s to the show's own end$ended"
}

# timed NAME AUDIO_DRIVER [FILE_SIZE_LIMIT_KIB]: SIGTERM after SECONDS.
timed() {
    start "$1" "$2" "${3:-unlimited}"
    sleep "$seconds"
    kill -TERM "$pid" 2>/dev/null
    wait "$pid"
    judge "$1" $? 143 "ended by SIGTERM after $seconds s"
}

walk "ticks from the audio callback, every scene" dummy
walk "ticks from the clock thread, every scene" none
# SDL's disk driver loses its device once its file reaches the size limit,
# a second or two in: the clock thread takes over while the show plays.
timed "the audio device lost while playing" disk 400
exit $failed
