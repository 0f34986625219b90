#!/usr/bin/env bash
# Runs a command on a virtual X server of its own (Xvfb, 1600 by 1000) with a window manager (openbox), the
# way a desktop runs programs, and ends both afterwards.
# Usage: bench/support/xvfb-openbox.sh program [arguments]
set -euo pipefail

folder=$(mktemp -d)
mkfifo "$folder/display"
# Xvfb picks a free display and writes its number.
Xvfb -displayfd 3 -screen 0 1600x1000x24 3>"$folder/display" 2>/dev/null &
xvfb=$!
read -r number <"$folder/display"
display=":$number"
DISPLAY="$display" openbox >/dev/null 2>&1 &
openbox=$!
trap 'kill "$openbox" "$xvfb" 2>/dev/null || true; rm -rf "$folder"' EXIT
sleep 1
DISPLAY="$display" QT_QPA_PLATFORM=xcb "$@"
