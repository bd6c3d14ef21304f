#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# `make deps` against a stand-in dpkg-query and apt-get: which package states
# count as present, and what happens while another package manager holds
# apt's lock.
#   tests/make/deps_test.sh SOURCE
set -u
source=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "deps test: $*" >&2; failed=1; }

# dpkg-query prints the state in $work/state/PACKAGE, or fails as for an
# unknown package. apt-get logs each call; while $work/locked holds a number
# it fails as a held lock does that many more times; $work/broken makes it
# fail for another reason.
mkdir -p "$work/bin" "$work/state"
cat >"$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
for last; do :; done
[ -f "$WORK/state/$last" ] || { echo "dpkg-query: no packages found matching $last" >&2; exit 1; }
cat "$WORK/state/$last"
STUB
cat >"$work/bin/apt-get" <<'STUB'
#!/bin/sh
echo "apt-get $*" >>"$WORK/calls"
if [ -f "$WORK/broken" ]; then
    echo "E: Unable to locate package nonesuch" >&2
    exit 100
fi
left=$(cat "$WORK/locked" 2>/dev/null || echo 0)
if [ "$left" -gt 0 ]; then
    echo $((left - 1)) >"$WORK/locked"
    echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (unattended-upgr)" >&2
    echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?" >&2
    exit 100
fi
STUB
chmod +x "$work/bin/dpkg-query" "$work/bin/apt-get"

# deps PACKAGES... : runs make deps, its output in $work/out, its status in $status.
deps() {
    rm -f "$work/calls"
    WORK=$work PATH="$work/bin:$PATH" make -s -C "$source" deps SUDO= APT_LOCK_POLL=1 \
        APT_LOCK_WAIT="${lock_wait:-60}" PACKAGES="$*" >"$work/out" 2>&1
    status=$?
}
state() { printf '%s\n' "$2" >"$work/state/$1"; }

# Configured, or only waiting for triggers: present, and apt is not asked.
state configured installed
state pending triggers-pending
state awaited triggers-awaited
deps configured pending awaited
[ "$status" -eq 0 ] || fail "present packages: exit $status: $(cat "$work/out")"
[ ! -f "$work/calls" ] || fail "apt-get ran for present packages: $(cat "$work/calls")"

# Unpacked but not configured, half-installed or unknown: installed.
state unpacked unpacked
state half half-configured
deps configured unpacked half unknown
[ "$status" -eq 0 ] || fail "missing packages: exit $status: $(cat "$work/out")"
grep -qx "Installing: unpacked half unknown" "$work/out" || fail "no Installing line: $(cat "$work/out")"
grep -q "install -y -qq --no-install-recommends unpacked half unknown" "$work/calls" 2>/dev/null ||
    fail "apt-get install not asked for the three: $(cat "$work/calls" 2>/dev/null)"

# The lock held for two tries: one line says so, then the install goes on.
echo 2 >"$work/locked"
deps unknown
[ "$status" -eq 0 ] || fail "a lock held for a while: exit $status: $(cat "$work/out")"
[ "$(grep -c "Waiting for apt's lock" "$work/out")" -eq 1 ] ||
    fail "expected one waiting line: $(cat "$work/out")"
grep -q "held by another package manager: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242" \
    "$work/out" || fail "the waiting line does not say who holds the lock: $(cat "$work/out")"
grep -q "apt-get install" "$work/calls" || fail "no install after the lock was free"

# A lock never given back: a line, and a failure once the wait is over.
echo 1000 >"$work/locked"
lock_wait=2 deps unknown
[ "$status" -ne 0 ] || fail "a lock never released still succeeded"
grep -q "apt's lock was still held after 2 s" "$work/out" || fail "no line for the given-up wait: $(cat "$work/out")"
rm -f "$work/locked"

# Any other apt failure is told at once, without waiting.
touch "$work/broken"
deps unknown
[ "$status" -ne 0 ] || fail "a failing apt-get still succeeded"
grep -q "Unable to locate package nonesuch" "$work/out" || fail "apt's own error was not shown: $(cat "$work/out")"
grep -q "Waiting" "$work/out" && fail "waited on an error that is no lock"
[ "$(wc -l <"$work/calls")" -eq 1 ] || fail "apt-get was tried again: $(cat "$work/calls")"

[ "$failed" -eq 0 ] && echo "deps test: passed"
exit "$failed"
