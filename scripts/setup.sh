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
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "setup: installing ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
