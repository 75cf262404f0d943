#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests use; does nothing when all are present.
set -euo pipefail
packages=(
  g++ cmake make pkg-config python3 curl
  libsqlite3-dev nlohmann-json3-dev libboost-dev libsodium-dev libcurl4-openssl-dev zlib1g-dev
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev fonts-dejavu-core
  libpq-dev libhiredis-dev postgresql redis-server
  libgtest-dev libgmock-dev libbenchmark-dev tzdata
  clang libclang-rt-14-dev
)
exec "$(dirname "$0")/apt-packages.sh" setup "${packages[@]}"
