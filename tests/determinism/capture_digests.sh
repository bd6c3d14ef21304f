#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Captures the whole show and prints the SHA-256 of each of its files, so
# captures made on different machines can be compared line by line.
#
#   tests/determinism/capture_digests.sh BUILD_DIR [CPU_LIST]
#
# CPU_LIST (as taskset -c takes it, e.g. 0,1) holds the capture to those
# cores. With no CPU_LIST the capture runs on every core, then again on the
# first two, and the script fails unless both give the same digests.
set -eu
build=${1:?usage: capture_digests.sh BUILD_DIR [CPU_LIST]}
cpus=${2:-}
root=$(cd "$(dirname "$0")/../.." && pwd)
show=$(cd "$build" && pwd)/show
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/data/8x8.fnt" "$work/"

digests() {
    out="$work/out"
    rm -rf "$out"
    mkdir "$out"
    if [ -n "$1" ]; then
        (cd "$work" && taskset -c "$1" "$show" --capture out)
    else
        (cd "$work" && "$show" --capture out)
    fi
    (cd "$out" && sha256sum audio.wav capture.json frames.raw midi.mid opl.vgm palettes.raw)
}

if [ -n "$cpus" ]; then
    digests "$cpus"
    exit 0
fi
digests "" >"$work/all.txt"
digests 0,1 >"$work/two.txt"
cat "$work/all.txt"
if cmp -s "$work/all.txt" "$work/two.txt"; then
    echo "capture_digests: the same on $(nproc) cores and on two"
else
    echo "capture_digests: the capture on two cores differs:" >&2
    diff "$work/all.txt" "$work/two.txt" >&2
    exit 1
fi
