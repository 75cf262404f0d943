# Sourced by scripts/server.sh and scripts/load.sh: a private PostgreSQL and Redis in a folder,
# for a local try or a load test. PostgreSQL refuses to run as root, so as root it runs as the
# postgres user; both listen only on unix sockets in the folder. local_services_stop (which the
# callers trap on exit) stops both.
#   local_services_start DIR [PG-SETTINGS...]   sets PG_URL, PG_APP_URL and REDIS_URL
local_services_start() {
  local dir
  dir=$(realpath -m "$1")
  shift
  LOCAL_SERVICES_DIR=$dir
  local bin
  bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
  [ -x "$bin/initdb" ] || { echo "PostgreSQL is not installed (scripts/setup.sh installs it)"; return 1; }
  local as=()
  if [ "$(id -u)" -eq 0 ]; then as=(runuser -u postgres --); fi
  mkdir -p "$dir/pg"
  [ ${#as[@]} -gt 0 ] && chown postgres: "$dir/pg"
  if [ ! -f "$dir/pg/data/PG_VERSION" ]; then
    "${as[@]}" "$bin/initdb" -D "$dir/pg/data" -A trust -U postgres -E UTF8 --locale=C >"$dir/pg/initdb.log"
  fi
  local settings=(-c listen_addresses= -c "unix_socket_directories=$dir/pg")
  for s in "$@"; do settings+=(-c "$s"); done
  "${as[@]}" "$bin/pg_ctl" -D "$dir/pg/data" -l "$dir/pg/postgres.log" -w -o "${settings[*]}" start >/dev/null
  PG_URL="postgresql:///games?host=$dir/pg&user=postgres"
  PG_APP_URL="postgresql:///games?host=$dir/pg&user=roadgunner_app"
  psql -q -h "$dir/pg" -U postgres -d postgres -v ON_ERROR_STOP=1 >/dev/null <<'SQL'
SELECT 'CREATE DATABASE games' WHERE NOT EXISTS (SELECT FROM pg_database WHERE datname = 'games')\gexec
DO $$ BEGIN
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'roadgunner_app') THEN
    CREATE ROLE roadgunner_app LOGIN;
  END IF;
END $$;
SQL
  redis-server --port 0 --unixsocket "$dir/redis.sock" --unixsocketperm 700 --save "" \
    --appendonly no --dir "$dir" --daemonize yes --pidfile "$dir/redis.pid" \
    --logfile "$dir/redis.log"
  for _ in $(seq 100); do
    redis-cli -s "$dir/redis.sock" ping >/dev/null 2>&1 && break
    sleep 0.05
  done
  REDIS_URL="unix://$dir/redis.sock"
}

# The grants of the instances' role, after each migration (the owner migrates).
local_services_grant() {
  psql -q -h "$LOCAL_SERVICES_DIR/pg" -U postgres -d games -v ON_ERROR_STOP=1 \
    -f "$(dirname "${BASH_SOURCE[0]}")/../server/postgres-app-role.sql" >/dev/null
}

local_services_stop() {
  local dir=${LOCAL_SERVICES_DIR:-}
  [ -n "$dir" ] || return 0
  if [ -f "$dir/redis.pid" ]; then
    kill "$(cat "$dir/redis.pid")" 2>/dev/null || true
    rm -f "$dir/redis.pid"
  fi
  local bin as=()
  bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
  if [ "$(id -u)" -eq 0 ]; then as=(runuser -u postgres --); fi
  if [ -f "$dir/pg/data/postmaster.pid" ]; then
    "${as[@]}" "$bin/pg_ctl" -D "$dir/pg/data" -m fast -w stop >/dev/null 2>&1 || true
  fi
  LOCAL_SERVICES_DIR=
}
