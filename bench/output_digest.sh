#!/bin/sh
# Digests of everything a whole capture writes, to show that a change left
# the show's output alone: run it before and after, the lines must match.
#
#   bench/output_digest.sh [BUILD_DIR]      (default: build)
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-build}
case $BUILD in /*) ;; *) BUILD=$ROOT/$BUILD ;; esac

cmake --build "$BUILD" --target show >/dev/null
WORK=$(mktemp -d "${TMPDIR:-/tmp}/show-digest-XXXXXX")
trap 'rm -rf "$WORK"' EXIT INT TERM
cp "$ROOT/data/8x8.fnt" "$WORK/8x8.fnt"
cd "$WORK"
mkdir out
"$BUILD/show" --capture out
cd out
sha256sum frames.raw palettes.raw opl.vgm midi.mid audio.wav capture.json
