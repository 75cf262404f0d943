#!/usr/bin/env bash
# Builds the games server and starts it on the embedded store for a local try:
#   scripts/server.sh [SERVER-OPTIONS...]
# STORE (default build/server/games.db) and LISTEN (default 127.0.0.1:8390) say where; the
# options after the command go to the server (--help lists them). Ctrl-C stops it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "${JOBS:-6}" --target roadgunner-server
store=${STORE:-build/server/games.db}
mkdir -p "$(dirname "$store")"
exec build/release/server/roadgunner-server --store "sqlite:$store" --listen "${LISTEN:-127.0.0.1:8390}" "$@"
