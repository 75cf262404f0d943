#!/usr/bin/env bash
# What the verifier costs: plays the bot's Extreme battle with a strong car (about 11 minutes of
# play) in the release build, then verifies its run record RUNS times (default 5), printing the
# record's size, the run's length and the CPU time of each verify (user + system, one core).
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=${JOBS:-4}
RUNS=${RUNS:-5}
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$JOBS" --target roadgunner >/dev/null
exe=$PWD/build/release/roadgunner
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$exe" --headless --frames 1 --data-dir "$work/data" >/dev/null 2>&1
python3 - "$work/data/profile.db" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("INSERT OR REPLACE INTO profile VALUES ('Power', 'int', 1000)")
db.commit()
PY
"$exe" --headless --autoplay --battle 3:1 --battles 1 --seed 1 --data-dir "$work/data" >/dev/null 2>&1
record=$(ls "$work"/data/runs/*.rgrun)
python3 - "$exe" "$record" "$RUNS" <<'PY'
import os, resource, subprocess, sys, zlib
exe, record, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
data = open(record, 'rb').read()
text = zlib.decompress(data).decode()
frames = 0
seconds = 0.0
import json
for line in text.split('\n')[2:]:
    if line.startswith('{"f":'):
        j = json.loads(line)
        frames += j.get('n', 1)
        seconds += j['f'] * j.get('n', 1)
print(f"record: {len(data)} bytes packed, {len(text)} bytes of text, {frames} frames, {seconds:.1f} s of play")
for i in range(runs):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    out = subprocess.run([exe, '--verify', record, '--log-file', os.devnull],
                         capture_output=True, text=True).stdout.strip()
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    print(f"verify {i + 1}: {cpu:.3f} s CPU, peak RSS {after.ru_maxrss / 1024:.1f} MB: {out}")
PY
