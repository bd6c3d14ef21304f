#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Makes the desktop icon from a frame of the show: frame 1684 (the letter
# drop's first symbol in its tunnel) as the capture records it, stretched to
# 4:3 by the contact sheet, its middle 240x240 scaled to 256x256.
#   dist/make_icon.sh [BUILD] [OUT.png]     (from the repository's root)
set -eu
build=${1:-build}
out=${2:-dist/folded-realm.png}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Esc just after the frame: the capture stops there.
"$build/show" --capture "$work" --no-audio --keys 1685:01 --data data
"$build/tools/contact_sheet/contact_sheet" --columns 1 "$work" "$work/frame.png" 1684
# The sheet has a 4-pixel border round the 320x240 picture.
ffmpeg -loglevel error -y -i "$work/frame.png" \
    -vf "crop=240:240:44:4,scale=256:256:flags=lanczos" -frames:v 1 "$out"
echo "$out"
