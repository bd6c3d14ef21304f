#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# ocr_show.sh SHOW OCR_PAGES DATA_DIR OUT_DIR [ocr_pages options]
#
# Captures the show (without audio, stopped by a scripted Esc once the last
# page has been held) in a scratch folder, and reads its title and pages back
# with ocr_pages into OUT_DIR.
set -eu
show=$(realpath "$1")
ocr_pages=$(realpath "$2")
data=$3
out=$4
shift 4

capture=$(mktemp -d)
trap 'rm -rf "$capture"' EXIT INT TERM
# Esc (scan code 01h) in frame 1500: after page 3's held frame, before its end.
(cd "$data" && "$show" --capture "$capture" --no-audio --keys 1500:01) >"$capture/show.log" 2>&1 || {
    cat "$capture/show.log" >&2
    echo "ocr_show: the capture failed" >&2
    exit 2
}
"$ocr_pages" "$capture" "$out" "$@"
