#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# The live show's figures across the window's scale, the sound driver and
# the machine's load, as rows of the table `make bench` prints (run_bench.sh
# runs it last; the rows follow its own).
#
#   bench/live_matrix.sh BUILD_DIR WORK_DIR
#
# Each run is the first MATRIX_SECONDS (30) of the show under its own Xvfb:
#   - `--sound fm` at --scale 2 to 6 with SDL's dummy audio driver, each
#     against the FM emulator alone paced the same way for the same audio
#     (capture_bench fm-paced, run after them, not beside them);
#   - `--sound fm` and `--sound both` through a real sound server: a
#     PulseAudio of our own with a null sink, started here, with a stream
#     of silence keeping the sink running (without it SDL's first callbacks
#     stall for a second or two, and the show's watch takes the audio device
#     for lost);
#   - the same two and the same two through the dummy driver again with
#     every core busy beside them (stress-ng --cpu, one worker a core).
# WORK_DIR holds 8x8.fnt; every run's report stays there as NAME.txt.
set -eu

BUILD=$1
WORK=$2
case $BUILD in /*) ;; *) BUILD=$(pwd)/$BUILD ;; esac
SECONDS_EACH=${MATRIX_SECONDS:-30}
SHOW=$BUILD/show
CAPTURE_BENCH=$BUILD/bench/capture/capture_bench
# Room for a 6x window (1920x1440) with the desktop's borders.
BIG_SCREEN=2560x1600x24
SCREEN=${LIVE_SCREEN:-1920x1080x24}

for tool in pulseaudio pacat pactl stress-ng; do
    if ! command -v "$tool" >/dev/null; then
        echo "live_matrix.sh: $tool is missing (make deps installs it)" >&2
        exit 1
    fi
done

say() { echo "$*" >&2; }
cd "$WORK"

PULSE_PID="" KEEP_PID="" LOAD_PID=""
stopAll() {
    for pid in $LOAD_PID $KEEP_PID $PULSE_PID; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    LOAD_PID="" KEEP_PID="" PULSE_PID=""
}
trap stopAll EXIT INT TERM

# One live run: NAME DRIVER SCREEN then the show's options. The clock
# starts just before the process does; /usr/bin/time keeps its peak memory.
run() {
    name=$1 driver=$2 screen=$3
    shift 3
    SHOW_TIMING=1 SDL_AUDIODRIVER=$driver xvfb-run -a -s "-screen 0 $screen" \
        sh -c 'date +%s.%N >"$1"; shift; exec "$@"' sh "$WORK/$name.start" \
        /usr/bin/time -f "%M" -o "$WORK/$name.rss" \
        timeout --foreground -s TERM "$SECONDS_EACH" "$SHOW" "$@" >"$WORK/$name.txt" 2>&1 || {
        code=$?
        # 124: the run that timeout ended, as meant; /usr/bin/time passes it on.
        if [ "$code" -ne 124 ]; then
            cat "$WORK/$name.txt" >&2
            exit 1
        fi
    }
    grep -q "first frame at" "$WORK/$name.txt" || {
        cat "$WORK/$name.txt" >&2
        echo "live_matrix.sh: $name put no frame on screen" >&2
        exit 1
    }
}

startPulse() {
    mkdir -p "$WORK/pulse"
    export XDG_RUNTIME_DIR="$WORK/pulse" PULSE_SERVER="unix:$WORK/pulse/native"
    HOME="$WORK/pulse" pulseaudio -n --daemonize=no --exit-idle-time=-1 --log-target=stderr \
        --load="module-null-sink sink_name=bench" \
        --load="module-native-protocol-unix socket=$WORK/pulse/native auth-anonymous=1" \
        >"$WORK/pulse.log" 2>&1 &
    PULSE_PID=$!
    tries=0
    until pactl info >/dev/null 2>&1; do
        tries=$((tries + 1))
        if [ "$tries" -gt 50 ]; then
            cat "$WORK/pulse.log" >&2
            echo "live_matrix.sh: PulseAudio did not start" >&2
            exit 1
        fi
        sleep 0.1
    done
    # At 20 ms or more SDL's stream still stalls at its start.
    pacat --playback --raw --format=s16le --rate=48000 --channels=2 --latency-msec=10 \
        /dev/zero >/dev/null 2>&1 &
    KEEP_PID=$!
    sleep 1
}

stopPulse() {
    for pid in $KEEP_PID $PULSE_PID; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    KEEP_PID="" PULSE_PID=""
    unset PULSE_SERVER XDG_RUNTIME_DIR
}

say "live matrix: --sound fm at scales 2 to 6, $SECONDS_EACH s each..."
for scale in 2 3 4 5 6; do
    run "scale$scale" dummy "$BIG_SCREEN" --sound fm --scale "$scale"
done
"$CAPTURE_BENCH" fm-paced "$SECONDS_EACH" >"$WORK/matrix-paced.txt"

say "live matrix: through a PulseAudio null sink..."
startPulse
run pulse-fm pulseaudio "$SCREEN" --sound fm
run pulse-both pulseaudio "$SCREEN" --sound both

say "live matrix: with every core busy beside the show..."
stress-ng --cpu "$(nproc)" --quiet >/dev/null 2>&1 &
LOAD_PID=$!
sleep 2
run load-pulse-fm pulseaudio "$SCREEN" --sound fm
run load-pulse-both pulseaudio "$SCREEN" --sound both
stopPulse
run load-dummy-fm dummy "$SCREEN" --sound fm
run load-dummy-both dummy "$SCREEN" --sound both
stopAll

awk -v paced="$(sed -n 's/^seconds //p' "$WORK/matrix-paced.txt")" \
    -v pacedAudio="$(sed -n 's/^audio //p' "$WORK/matrix-paced.txt")" \
    -v seconds="$SECONDS_EACH" -v work="$WORK" '
function verdict(ok) { return ok ? "met" : "**missed**" }
function row(figure, value, goal, ok) {
    printf "| %s | %s | %s | %s |\n", figure, value, goal, goal == "" ? "" : verdict(ok)
}
# The last line of a file: /usr/bin/time writes how the command ended before it.
function lastLine(file,    line, last) { last = ""; while ((getline line <file) > 0) last = line; close(file); return last }
FNR == 1 { run = FILENAME; sub(/.*\//, "", run); sub(/\.txt$/, "", run); names[++count] = run }
/ s wall, / { wall[run] = $3; cpu[run] = $6 }
/FM emulator .* of audio/ { audio[run] = $8 }
/frame intervals/ { within[run] = $19; sub(/%/, "", within[run]); longest[run] = $17; frames[run] = $3 }
/timing: synthesizer .* of audio/ { skipped[run] = $(NF - 6) }
/first frame at/ { first[run] = $6 }
/presented through/ { p = $0; sub(/.*presented through the /, "", p); sub(/,.*/, "", p); presenter[run] = p }
match($0, /in processor time [0-9.]+ ms \([0-9.]+%/) {
    split(substr($0, RSTART, RLENGTH), cb, /[ (%)]+/); callbackMs[run] = cb[4]; callback[run] = cb[6]
}
END {
    sizes[2] = "640×480"; sizes[3] = "960×720"; sizes[4] = "1280×960"; sizes[5] = "1600×1200"; sizes[6] = "1920×1440"
    for (s = 2; s <= 6; ++s) {
        r = "scale" s
        fm = paced * audio[r] / pacedAudio
        row(sprintf("live `--sound fm --scale %d` (%s, %s), CPU over the FM emulator alone paced for the same %.1f s of audio, dummy driver", s, sizes[s], presenter[r], audio[r]),
            sprintf("%.2f× (%.2f%% of a core / %.2f%%)", cpu[r] / fm, 100 * cpu[r] / wall[r], 100 * fm / wall[r]),
            "at most 1.3×", cpu[r] / fm <= 1.3)
    }
    split("pulse-fm pulse-both load-pulse-fm load-pulse-both load-dummy-fm load-dummy-both", runs, " ")
    for (i = 1; i <= 6; ++i) {
        r = runs[i]
        loaded = r ~ /^load/; pulse = r ~ /pulse/; both = r ~ /both$/
        how = sprintf("`--sound %s`, %s, %s", both ? "both" : "fm", pulse ? "PulseAudio null sink" : "dummy driver",
                      loaded ? "every core busy beside it" : "quiet")
        goal = ""; ok = 1
        if (pulse) { goal = loaded ? "at least 95%" : "at least 99%"; ok = within[r] >= (loaded ? 95 : 99) }
        row(sprintf("frame intervals within ±2 ms of 33.3 ms, %s", how),
            sprintf("%.2f%% of %d (longest %.1f ms)", within[r], frames[r], longest[r]), goal, ok)
        if (both) {
            row(sprintf("the longest audio callback, processor time over its 10.7 ms period, %s", how),
                sprintf("%.1f%% (%.2f ms); synthesizer frames left out %d", callback[r], callbackMs[r], skipped[r]),
                "at most 25%", callback[r] <= 25)
        }
        row(sprintf("live CPU, %s", how), sprintf("%.2f%% of a core", 100 * cpu[r] / wall[r]), "", 1)
    }
    rss = lastLine(work "/pulse-both.rss")
    row("`--sound both` live: peak memory", sprintf("%.1f MiB", rss / 1024), "at most 64 MiB", rss / 1024 <= 64)
    start = lastLine(work "/pulse-both.start")
    row("`--sound both` live: start-up to the first frame on screen (PulseAudio)",
        sprintf("%.0f ms", 1000 * (first["pulse-both"] - start)), "at most 120 ms", 1000 * (first["pulse-both"] - start) <= 120)
}' scale2.txt scale3.txt scale4.txt scale5.txt scale6.txt pulse-fm.txt pulse-both.txt \
    load-pulse-fm.txt load-pulse-both.txt load-dummy-fm.txt load-dummy-both.txt
