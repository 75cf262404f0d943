#!/usr/bin/env bash
# Builds the games server and starts it for a local try:
#   scripts/server.sh [SERVER-OPTIONS...]
#     the embedded store: STORE (default build/server/games.db) and LISTEN (default
#     127.0.0.1:8390) say where
#   scripts/server.sh --postgres DIR [SERVER-OPTIONS...]
#     a private PostgreSQL and Redis in DIR (made if new, kept between tries), the schema
#     migrated as its owner, and two instances on them as the least-privileged role, on
#     127.0.0.1:PORT and PORT+1 (PORT default 8390)
# The options after the command go to the server (--help lists them). Ctrl-C stops everything.
set -euo pipefail
cd "$(dirname "$0")/.."
postgres=
if [ "${1:-}" = "--postgres" ]; then
  postgres=${2:?"--postgres needs a folder"}
  shift 2
fi
scripts/setup.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "${JOBS:-6}" --target roadgunner-server
server=build/release/server/roadgunner-server
if [ -z "$postgres" ]; then
  store=${STORE:-build/server/games.db}
  mkdir -p "$(dirname "$store")"
  exec "$server" --store "sqlite:$store" --listen "${LISTEN:-127.0.0.1:8390}" "$@"
fi

# shellcheck source=scripts/local-services.sh
source scripts/local-services.sh
pids=()
stop() {
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  local_services_stop
}
trap stop EXIT
trap 'exit 0' INT TERM
local_services_start "$postgres"
"$server" --store "$PG_URL" --migrate
local_services_grant
port=${PORT:-8390}
for p in "$port" $((port + 1)); do
  "$server" --store "$PG_APP_URL" --rank "$REDIS_URL" --listen "127.0.0.1:$p" \
    --log "$postgres/requests-$p.log" "$@" &
  pids+=($!)
done
echo "server: two instances on 127.0.0.1:$port and :$((port + 1)), one PostgreSQL and one Redis in $postgres; Ctrl-C stops them all"
wait
