#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the .deb from a build tree, checks its fields, files and lintian's
# verdict, unpacks it into a scratch root as dpkg would lay it out, and plays
# a capture with the unpacked program from an unrelated folder, with no
# --data: it finds its font beside itself.
#   tests/package/package_test.sh BUILD
set -eu
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package test: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$work"/out/*.deb)
[ "$(echo "$deb" | wc -l)" -eq 1 ] || fail "expected one package, got: $deb"

# What apt reads: the name, the section, the description, the dependencies.
[ "$(dpkg-deb -f "$deb" Package)" = folded-realm ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Section)" = video ] || fail "section"
description=$(dpkg-deb -f "$deb" Description)
case "$description" in
    *";"*) fail "a list separator in the description: $description" ;;
esac
[ "$(echo "$description" | awk 'length > 80' | wc -l)" -eq 0 ] ||
    fail "description lines over 80 columns: $description"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libsdl2-2.0-0 librtmidi6 libpng16-16 libadplug-2.3.3-0 libasound2; do
    echo "$depends" | grep -q "$library" || fail "Depends lacks $library: $depends"
done
# Every package it names exists here (the build machine has them installed).
for name in $(echo "$depends" | tr ',' '\n' | sed 's/(.*//; s/ //g'); do
    dpkg-query -W "$name" >/dev/null 2>&1 || fail "Depends names $name, which is not installed"
done

root="$work/root"
dpkg -x "$deb" "$root"
for file in usr/bin/show usr/share/folded-realm/8x8.fnt usr/share/man/man6/show.6.gz \
    usr/share/applications/folded-realm.desktop \
    usr/share/icons/hicolor/256x256/apps/folded-realm.png usr/share/doc/folded-realm/copyright; do
    [ -f "$root/$file" ] || fail "the package lacks /$file"
done
# The program without its debugging information, the changelog a package has.
readelf -S "$root/usr/bin/show" | grep -q '\.debug_info' && fail "/usr/bin/show is not stripped"
gzip -dc "$root/usr/share/doc/folded-realm/changelog.gz" |
    grep -q "^folded-realm ($(dpkg-deb -f "$deb" Version))" ||
    fail "the changelog's first entry is not this version"
# Debian's own checks: no error and no warning.
command -v lintian >/dev/null || fail "lintian is not installed (make test installs it)"
lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 ||
    { grep -v '^running with root' "$work/lintian.log" >&2; fail "lintian found errors or warnings"; }
cmp "$root/usr/share/folded-realm/8x8.fnt" "$(dirname "$0")/../../data/8x8.fnt" ||
    fail "the packaged font is not data/8x8.fnt"
# The manual page renders without a warning.
warnings=$(MANWIDTH=80 man --warnings -l "$root/usr/share/man/man6/show.6.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man page warnings: $warnings"
MANWIDTH=80 man -l "$root/usr/share/man/man6/show.6.gz" 2>/dev/null | grep -q "^NAME" ||
    fail "the manual page does not render"
# Its ENVIRONMENT section names every variable the program reads.
environment=$(MANWIDTH=80 man -l "$root/usr/share/man/man6/show.6.gz" 2>/dev/null |
    sed -n '/^ENVIRONMENT/,/^[A-Z]/p')
for variable in DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER SDL_AUDIODRIVER SDL_RENDER_DRIVER \
    SHOW_TIMING XDG_PICTURES_DIR XDG_CONFIG_HOME PATH; do
    echo "$environment" | grep -qw "$variable" || fail "the manual's ENVIRONMENT lacks $variable"
done
grep -q '^Exec=show$' "$root/usr/share/applications/folded-realm.desktop" ||
    fail "the desktop entry does not run show"

# From an unrelated folder, with no font in it: the unpacked program's own
# data folder. Esc at frame 60 keeps it short.
mkdir "$work/elsewhere" "$work/elsewhere/capture"
cd "$work/elsewhere"
"$root/usr/bin/show" --capture capture --no-audio --keys 60:01 ||
    fail "the capture from the unpacked tree failed with $?"
[ "$(stat -c %s capture/frames.raw)" -eq $((61 * 64000)) ] ||
    fail "frames.raw has $(stat -c %s capture/frames.raw) bytes, not 61 frames"
grep -q '"exitCode": 0' capture/capture.json || fail "capture.json: $(cat capture/capture.json)"
echo "package test: $(basename "$deb") unpacks and plays from $work/elsewhere"
