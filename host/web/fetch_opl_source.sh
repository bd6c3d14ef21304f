#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Fetches Debian's source package of the OPL library into DIR, at the version
# the native build links, with Debian's patches applied: the web build
# compiles its emulator core from there, so both give the same samples.
# apt reads a deb-src list of our own, made from the machine's own sources
# and kept in DIR with its own package lists; the system's lists are never
# touched. DIR/adplug then names the library's src/ folder.
#   fetch_opl_source.sh DIR
set -eu
dir=$1
package=adplug
version=$(dpkg-query -W -f='${source:Version}' libadplug-dev)
apt_dir=$dir/apt
rm -rf "$apt_dir"
mkdir -p "$apt_dir/sources" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"

# One-line lists: each deb line again as deb-src; deb822 files: every entry
# typed deb-src.
for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$list" ] || continue
    sed -n 's/^[[:space:]]*deb\([[:space:]]\)/deb-src\1/p' "$list" >>"$apt_dir/sources/machine.list"
done
for sources in /etc/apt/sources.list.d/*.sources; do
    [ -f "$sources" ] || continue
    sed 's/^Types:.*/Types: deb-src/' "$sources" >"$apt_dir/sources/$(basename "$sources")"
done

apt_get() {
    apt-get -q -o Dir::Etc::SourceList="$apt_dir/sources/machine.list" \
        -o Dir::Etc::SourceParts="$apt_dir/sources" \
        -o Dir::State::Lists="$apt_dir/lists" \
        -o Dir::Cache="$apt_dir/cache" -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache= \
        "$@"
}
touch "$apt_dir/sources/machine.list"
apt_get update >"$apt_dir/update.log" 2>&1 || {
    cat "$apt_dir/update.log" >&2
    echo "fetch_opl_source: apt could not read the deb-src lists" >&2
    exit 1
}
rm -rf "$dir/unpacked"
mkdir -p "$dir/unpacked"
(cd "$dir/unpacked" && apt_get source "$package=$version") >"$apt_dir/source.log" 2>&1 || {
    cat "$apt_dir/source.log" >&2
    echo "fetch_opl_source: apt-get source $package=$version failed" >&2
    exit 1
}
src=$(find "$dir/unpacked" -mindepth 2 -maxdepth 2 -type d -name src | head -n 1)
[ -f "$src/nukedopl.c" ] || {
    echo "fetch_opl_source: no nukedopl.c in the source package" >&2
    exit 1
}
# (the build may have made the folder for its outputs already)
rm -rf "$dir/adplug"
ln -s "$src" "$dir/adplug"
