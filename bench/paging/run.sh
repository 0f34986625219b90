#!/usr/bin/env bash
# Runs bench_paging on a virtual X server of its own with a window manager (openbox), beside evince, which
# it installs from Debian with the tools it drives the windows with, for the benchmark only. Builds nothing:
# build bench_paging first (scripts/build).
# Usage: bench/paging/run.sh [build folder] [manual.pdf] [--presses N] [--rounds N] [--case TEXT]
set -euo pipefail

build="${1:-build}"
shift || true
program="$build/bench/paging/bench_paging"
if [ ! -x "$program" ]; then
  echo "$program is not built: run scripts/build first" >&2
  exit 1
fi
missing=()
for tool in evince openbox xdotool; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get install -y --no-install-recommends "${missing[@]}" >&2
fi
"$(dirname "$0")/../support/xvfb-openbox.sh" "$program" "$@"
