#!/usr/bin/env bash
# Screenshots of watching a verified run from the leaderboard, under Xvfb: starts a games server
# on loopback that verifies runs, lets the bot play an Extreme battle against it, then a second
# player opens the board and watches the run. One short windowed run per shot:
#   watch-board.png    the board, the verified row with its watch button
#   watch-loading.png  the board while the run loads
#   watch-playing.png  the run under way, the recorded finger as a marker
#   watch-paused.png   the viewer's pause (the back key)
#   watch-left.png     the board again after LEAVE
#   watch-back.png     with END=1: the board again after the whole run was watched (in real time,
#                      about 8 minutes), the viewer's log saying it ended with the board's score
#   scripts/watch-screens.sh [OUT-DIR]      (default build/screenshots). Needs xvfb and curl.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/screenshots}
JOBS=${JOBS:-4}
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$JOBS" --target roadgunner roadgunner-server >/dev/null
game=$PWD/build/release/roadgunner
version=$("$game" --version | awk '{print $2}')
mkdir -p "$out"
work=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkfifo "$work/listening"
build/release/server/roadgunner-server --store "sqlite:$work/games.db" --listen 127.0.0.1:0 \
  --log "$work/requests.log" --verifier "$version=$game" >"$work/listening" &
server_pid=$!
port=$(head -1 "$work/listening" | sed 's/.*://')
url=http://127.0.0.1:$port

"$game" --headless --frames 1 --data-dir "$work/player" >/dev/null 2>&1
python3 - "$work/player/profile.db" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("INSERT OR REPLACE INTO profile VALUES ('Power', 'int', 100)")
db.commit()
PY
"$game" --headless --autoplay --battle 3:1 --battles 1 --seed 1 --data-dir "$work/player" \
  --games-url "$url" >/dev/null 2>&1
token=$(curl -s -X POST "$url/v1/auth/device" -H 'Content-Type: application/json' \
  -d '{"device_id":"screens-1","device_secret":"'"$(head -c 32 /dev/urandom | base64 | tr '+/' '-_' | tr -d '=')"'"}' |
  python3 -c 'import json,sys; print(json.load(sys.stdin)["access_token"])')
for _ in $(seq 120); do
  curl -s "$url/v1/leaderboards/Rg7aQm2XvL9tKp4WL1/scores" -H "Authorization: Bearer $token" |
    grep -q '"verified":true' && break
  sleep 1
done

# The viewer's input: the board at 3 s, WATCH at 5 s, the back key at 30 s, LEAVE at 34 s (the
# panel's button, in logical units).
cat >"$work/presses.jsonl" <<'JSONL'
{"t":3.0,"press":"Canvas/TopBar/LeaderboardButton"}
{"t":5.0,"press":"GamesScreen/Panel/Row0/Watch"}
{"t":30.0,"key":"back","down":true}
{"t":30.1,"key":"back","down":false}
{"t":34.0,"pointer":"down","x":540,"y":670}
{"t":34.1,"pointer":"up"}
JSONL
head -2 "$work/presses.jsonl" >"$work/whole.jsonl"
shot() {
  local name=$1 at=$2 presses=${3:-$work/presses.jsonl}
  rm -rf "$work/viewer"
  SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x1024x24" "$game" --window 540x960 \
    --data-dir "$work/viewer" --games-url "$url" --replay "$presses" --seed 3 \
    --screenshot "$out/$name.png" --at "$at" --seconds "$(python3 -c "print($at + 0.2)")" \
    >/dev/null 2>&1
  echo "$out/$name.png"
}
shot watch-board 4.5
shot watch-loading 5.04
shot watch-playing 20
shot watch-paused 32
shot watch-left 36
if [ "${END:-0}" = 1 ]; then
  # The run is about 450 s of play; the board is back well before 600 s even on a slow host.
  shot watch-back 600 "$work/whole.jsonl"
  grep "watched a run" "$work/viewer/roadgunner.log"
fi
