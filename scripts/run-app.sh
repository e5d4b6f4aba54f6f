#!/usr/bin/env bash
# Installs what is missing, builds everything and starts the program.
# The program opens a window, so it needs an X display (DISPLAY); without one
# it says so and stops instead of starting.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build"

if [ -z "${DISPLAY:-}" ]; then
    echo "run-app.sh: no X display (DISPLAY is not set), so the window cannot open." >&2
    echo "Built: $root/build/app/kestomar-demo. Start it on a desktop, or under" >&2
    echo "a virtual display: xvfb-run -a -s '-screen 0 1280x1024x24' build/app/kestomar-demo" >&2
    exit 1
fi
exec "$root/build/app/kestomar-demo"
