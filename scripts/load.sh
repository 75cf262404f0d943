#!/usr/bin/env bash
# A bounded load test of the games server on loopback: a release build, a store seeded with
# SCORES scores (default 1,000,000; seeded once and kept in build/load), the server with its
# rate limits off, and PLAYERS simulated players (default 1,000) on CLIENTS client threads
# (default 8) for SECONDS seconds (default 60, at most 600). Prints the load average before and
# after, requests a second and p50/p99 latency by route. SERVER_THREADS (default 4) sets the
# server's network threads. SERVER=PATH runs that server binary instead of the one built here
# (to compare two builds on the same host, one run after the other).
#   STORE=postgres   PostgreSQL and the ranks in Redis instead of the embedded store, both private
#                    to build/load/pg (seeded with generate_series, the seeding timed, and each run
#                    on a fresh copy of the seeded database); INSTANCES (default 1) servers side
#                    by side on it, the players spread over them
#   MIX=reads        each player submits once, then reads the top page, its rank and the page
#                    around it (default: all, which also submits and commits a slot each round)
set -euo pipefail
cd "$(dirname "$0")/.."
scores=${SCORES:-1000000}
seconds=${SECONDS_TO_RUN:-${DURATION:-60}}
store=${STORE:-sqlite}
instances=${INSTANCES:-1}
scripts/setup.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "${JOBS:-6}" --target roadgunner-server roadgunner-load
server=${SERVER:-build/release/server/roadgunner-server}
mkdir -p build/load
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  if declare -F local_services_stop >/dev/null; then local_services_stop; fi
  return 0
}
elapsed() { awk -v a="$1" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }'; }
trap cleanup EXIT
store_args=()
if [ "$store" = postgres ]; then
  # shellcheck source=scripts/local-services.sh
  source scripts/local-services.sh
  local_services_start build/load/pg shared_buffers=1GB max_connections=200
  seed_db=seeded_$scores
  pg() { psql -qAt -h "$LOCAL_SERVICES_DIR/pg" -U postgres -d postgres -v ON_ERROR_STOP=1 -c "$1"; }
  if [ -z "$(pg "SELECT 1 FROM pg_database WHERE datname = '$seed_db'")" ]; then
    # Seeded under another name and renamed when whole, so that a seeding cut short is not used.
    pg "DROP DATABASE IF EXISTS seeding"
    pg "CREATE DATABASE seeding"
    echo "load: seeding $scores scores into PostgreSQL (once)"
    start=$(date +%s.%N)
    "$server" --store "postgresql:///seeding?host=$LOCAL_SERVICES_DIR/pg&user=postgres" \
      --seed-scores "$scores"
    pg "ALTER DATABASE seeding RENAME TO $seed_db"
    echo "load: seeding took $(elapsed "$start") s"
  fi
  pg "DROP DATABASE IF EXISTS games"
  pg "CREATE DATABASE games TEMPLATE $seed_db"
  local_services_grant
  store_args=(--store "$PG_APP_URL" --rank "$REDIS_URL" --pool "${POOL:-8}")
else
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
  store_args=(--store "sqlite:$run")
  instances=1
fi
ports=()
for i in $(seq "$instances"); do
  out=build/load/server-$i.out
  start=$(date +%s.%N)
  "$server" "${store_args[@]}" --listen 127.0.0.1:0 --threads "${SERVER_THREADS:-4}" \
    --rate-address 0 --rate-account 0 --rate-sign-in 0 --log "build/load/requests-$i.log" \
    > "$out" &
  pids+=($!)
  for _ in $(seq 6000); do
    grep -q '^listening on' "$out" 2>/dev/null && break
    kill -0 "${pids[-1]}" 2>/dev/null || { echo "load: server $i did not start"; exit 1; }
    sleep 0.1
  done
  echo "load: server $i ready in $(elapsed "$start") s (ranks filled)"
  ports+=("$(sed -n 's/^listening on .*:\([0-9]*\)$/\1/p' "$out")")
done
echo "load: $(nproc) cores; $store, $instances instance(s); load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
status=0
build/release/server/roadgunner-load --ports "$(IFS=,; echo "${ports[*]}")" \
  --players "${PLAYERS:-1000}" --threads "${CLIENTS:-8}" --seconds "$seconds" \
  --mix "${MIX:-all}" || status=$?
echo "load: load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
for pid in "${pids[@]}"; do
  kill -TERM "$pid"
  wait "$pid" || { echo "load: a server did not exit cleanly"; status=1; }
done
pids=()
exit $status
