#!/usr/bin/env bash
# Runs bench_windowping on a virtual X server of its own with a window manager (openbox), the way a desktop
# pings its windows. Builds nothing: build bench_windowping first (scripts/build).
# Usage: bench/windowping/run.sh [build folder] [manual.pdf] [save] [ocr] [redaction] [assistant] [scan]
set -euo pipefail

build="${1:-build}"
shift || true
program="$build/bench/windowping/bench_windowping"
if [ ! -x "$program" ]; then
  echo "$program is not built: run scripts/build first" >&2
  exit 1
fi
"$(dirname "$0")/../support/xvfb-openbox.sh" "$program" "$@"
