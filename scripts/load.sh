#!/usr/bin/env bash
# A bounded load test of the games server on loopback: a release build, a store seeded with
# SCORES scores (default 1,000,000; seeded once and kept in build/load), the server with its
# rate limits off, and PLAYERS simulated players (default 1,000) on CLIENTS client threads
# (default 8) for SECONDS seconds (default 60, at most 600). Prints the load average before and
# after, requests a second and p50/p99 latency by route. SERVER_THREADS (default 4) sets the
# server's network threads.
set -euo pipefail
cd "$(dirname "$0")/.."
scores=${SCORES:-1000000}
seconds=${SECONDS_TO_RUN:-${DURATION:-60}}
scripts/setup.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "${JOBS:-6}" --target roadgunner-server roadgunner-load
server=build/release/server/roadgunner-server
mkdir -p build/load
seeded=build/load/seeded-$scores.db
if [ ! -f "$seeded" ]; then
  rm -f "$seeded.tmp"
  echo "load: seeding $scores scores (once)"
  "$server" --store "sqlite:$seeded.tmp" --seed-scores "$scores"
  mv "$seeded.tmp" "$seeded"
fi
run=build/load/run.db
rm -f "$run" "$run-wal" "$run-shm"
cp "$seeded" "$run"
"$server" --store "sqlite:$run" --listen 127.0.0.1:0 --threads "${SERVER_THREADS:-4}" \
  --rate-address 0 --rate-account 0 --rate-sign-in 0 --log build/load/requests.log \
  > build/load/server.out &
pid=$!
trap 'kill -TERM $pid 2>/dev/null || true' EXIT
for _ in $(seq 600); do
  grep -q '^listening on' build/load/server.out 2>/dev/null && break
  kill -0 $pid 2>/dev/null || { echo "load: the server did not start"; exit 1; }
  sleep 0.1
done
port=$(sed -n 's/^listening on .*:\([0-9]*\)$/\1/p' build/load/server.out)
echo "load: $(nproc) cores; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
status=0
build/release/server/roadgunner-load --port "$port" --players "${PLAYERS:-1000}" \
  --threads "${CLIENTS:-8}" --seconds "$seconds" || status=$?
echo "load: load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
kill -TERM $pid
wait $pid || { echo "load: the server did not exit cleanly"; status=1; }
trap - EXIT
exit $status
