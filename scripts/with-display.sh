#!/usr/bin/env bash
# Runs a command with an X display: the current one when DISPLAY is set,
# otherwise a virtual one (Xvfb) for as long as the command runs. The window
# tests of the application need it; without Xvfb the command runs as it is
# and those tests skip.
#   scripts/with-display.sh ctest --output-on-failure
set -euo pipefail
if [ -n "${DISPLAY:-}" ] || ! command -v xvfb-run > /dev/null; then
    exec "$@"
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$@"
