#!/usr/bin/env bash
# A verified run from the board, watched to its end: starts a games server on loopback that
# verifies runs, lets the bot play an Extreme battle against it (a strong car, so that it scores),
# downloads the verified entry's run record and watches it in a window under Xvfb, saving the
# last frame of the record as OUT (default build/watch-end.png). Needs xvfb and curl.
set -euo pipefail
cd "$(dirname "$0")/.."
OUT=${1:-build/watch-end.png}
JOBS=${JOBS:-4}
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$JOBS" --target roadgunner roadgunner-server >/dev/null
game=$PWD/build/release/roadgunner
version=$("$game" --version | awk '{print $2}')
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
echo "server on $url"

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
  -d "{\"device_id\":\"watcher-1\",\"device_secret\":\"$(head -c 32 /dev/urandom | base64 | tr '+/' '-_' | tr -d '=')\"}" |
  python3 -c 'import json,sys; print(json.load(sys.stdin)["access_token"])')
board=Rg7aQm2XvL9tKp4WL1
for _ in $(seq 120); do
  entries=$(curl -s "$url/v1/leaderboards/$board/scores" -H "Authorization: Bearer $token")
  entry=$(echo "$entries" | python3 -c 'import json,sys
e=[x for x in json.load(sys.stdin)["entries"] if x.get("verified")]
print(e[0]["entry"] + " " + str(e[0]["score"]) if e else "")')
  [ -n "$entry" ] && break
  sleep 1
done
[ -n "$entry" ] || { echo "no verified entry came"; exit 1; }
read -r id score <<<"$entry"
echo "verified entry $id, score $score on the board"
curl -s -o "$work/run.rgrun" "$url/v1/leaderboards/$board/scores/$id/run" \
  -H "Authorization: Bearer $token"
end=$(python3 - "$work/run.rgrun" <<'PY'
import json, sys, zlib
lines = zlib.decompress(open(sys.argv[1], 'rb').read()).decode().split('\n')
t = json.loads(lines[0])['time']
for line in lines[2:]:
    if line.startswith('{"f":'):
        j = json.loads(line)
        t += j['f'] * j.get('n', 1)
print(f"{t + 2:.2f}")
PY
)
echo "watching to $end s of the run (in real time)"
SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x1024x24" "$game" --watch "$work/run.rgrun" \
  --data-dir "$work/watcher" --screenshot "$OUT" --at "$end" --seconds "$(python3 -c "print($end + 0.5)")"
echo "the watched run's end: $OUT (the board's score: $score)"
