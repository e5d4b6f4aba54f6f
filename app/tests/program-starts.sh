#!/usr/bin/env bash
# The program itself: without an X display it says so and ends with status 1;
# with one it opens its window, titled "kestomar " and the version, 600 x 300,
# and keeps running.
#   app/tests/program-starts.sh build/app/kestomar-demo VERSION
set -uo pipefail
program="$1"
title="kestomar ${2:?usage: program-starts.sh PROGRAM VERSION}"
fail() { echo "FAILED: $*" >&2; exit 1; }

out="$(env -u DISPLAY "$program" 2>&1)"
status=$?
[ "$status" -eq 1 ] || fail "without a display the status was $status, not 1: $out"
grep -q "no display" <<< "$out" || fail "without a display it did not say so: $out"

if [ -z "${DISPLAY:-}" ] || ! command -v xwininfo > /dev/null; then
    echo "skipped: needs an X display and xwininfo"
    exit 77
fi

"$program" &
pid=$!
trap 'kill "$pid" 2> /dev/null' EXIT
# The window is made more than once while it is set up, so each try looks
# for it afresh.
info=""
for _ in $(seq 150); do
    window="$(xwininfo -root -tree | awk '/"kestomar /{print $1; exit}')"
    if [ -n "$window" ] && info="$(xwininfo -id "$window" 2> /dev/null)" &&
        grep -qF "\"$title\"" <<< "$info"; then
        break
    fi
    info=""
    kill -0 "$pid" 2> /dev/null || fail "the program ended at start"
    sleep 0.1
done
[ -n "$info" ] || fail "no window titled $title appeared"
grep -q "Width: 600" <<< "$info" || fail "width: $info"
grep -q "Height: 300" <<< "$info" || fail "height: $info"
sleep 0.5
kill -0 "$pid" 2> /dev/null || fail "the program ended after opening its window"
echo "kestomar-demo opened its window: $title, 600 x 300"
