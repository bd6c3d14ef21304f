#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Every source file (C++, shell, CMake, the Makefile) names its licence in
# an SPDX line among its first three lines.
#   tests/spdx/spdx_check.sh SOURCE
set -eu
cd "$1"
if [ -d .git ] || [ -f .git ]; then
    files=$(git ls-files -co --exclude-standard)
else
    files=$(find . -path ./build\* -prune -o -type f -print | sed 's|^\./||')
fi
missing=0
for file in $files; do
    case "$file" in
        *.cpp | *.h | *.sh | *.cmake | */CMakeLists.txt | CMakeLists.txt | Makefile | .ci/run) ;;
        *) continue ;;
    esac
    [ -f "$file" ] || continue
    if ! head -3 "$file" | grep -q 'SPDX-License-Identifier: GPL-2.0-or-later'; then
        echo "no SPDX line: $file" >&2
        missing=$((missing + 1))
    fi
done
[ "$missing" -eq 0 ] || { echo "$missing files lack the SPDX line" >&2; exit 1; }
