#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs every shell block of the README marked for it (a fence opening with
# "```sh tested"), each as written, in a scratch folder that looks like the
# repository's root: build/ and data/ are the real ones, docs/ is a fresh
# folder, so nothing in the tree is rewritten, and /tmp/ stands for a
# private scratch folder, so runs side by side do not meet. Any command that
# fails fails the test.
#   tests/readme/readme_commands_test.sh SOURCE BUILD
set -eu
source=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/tmp"
awk -v dir="$work" -v tmp="$work/tmp/" '
    /^```sh tested$/ { n++; file = sprintf("%s/block-%02d.sh", dir, n); inside = 1; next }
    /^```/ && inside { inside = 0; close(file); next }
    inside { gsub("/tmp/", tmp); print > file }
' "$source/README.md"
blocks=$(ls "$work"/block-*.sh 2>/dev/null | wc -l)
[ "$blocks" -gt 0 ] || { echo "readme test: no tested blocks in README.md" >&2; exit 1; }

mkdir "$work/root" "$work/root/docs"
ln -s "$build" "$work/root/build"
ln -s "$source/data" "$work/root/data"
status=0
for block in "$work"/block-*.sh; do
    if (cd "$work/root" && sh -eu "$block") >"$block.out" 2>&1; then
        echo "ok: $(head -1 "$block")"
    else
        echo "FAILED: $(basename "$block"):" >&2
        cat "$block" "$block.out" >&2
        status=1
    fi
done
exit $status
