#!/usr/bin/env bash
# Frame times of a real battle in a window, software drawing against OpenGL, under a virtual X
# display (Xvfb, where OpenGL runs on llvmpipe). Needs xvfb; the release build of scripts/bench.sh.
# Prints each path's --stats line: frames, CPU of the whole process a frame, fps, frame and
# draw times.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
exe=build/bench/roadgunner
[ -x "$exe" ] || { echo "frame-times: build $exe first (scripts/bench.sh)"; exit 1; }
command -v Xvfb >/dev/null || { echo "frame-times: needs Xvfb (apt-get install xvfb)"; exit 1; }
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1080x1920x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb' EXIT
sleep 1
data=$(mktemp -d)
run() {
  local name=$1
  shift
  local line
  line=$(env DISPLAY="$display" SDL_AUDIODRIVER=dummy "$@" "$exe" --battle 3:1 --stats \
    --seconds "$seconds" --data-dir "$data/$name" 2>&1 | grep -E '^(video: x11|stats:)' | tr '\n' ' ')
  echo "$name: $line"
}
run chosen
run software-through-opengl SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=1
run opengl SDL_RENDER_DRIVER=opengl
rm -rf "$data"
