#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests use; does nothing when all are present.
set -euo pipefail
packages=(
  g++ cmake make pkg-config python3 curl
  libsqlite3-dev nlohmann-json3-dev libboost-dev libsodium-dev libcurl4-openssl-dev zlib1g-dev
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev fonts-dejavu-core
  libpq-dev libhiredis-dev postgresql redis-server nginx openssl
  libgtest-dev libgmock-dev libbenchmark-dev tzdata
  clang libclang-rt-14-dev
)
had_nginx=$(dpkg-query -W -f='${Status}' nginx 2>/dev/null || true)
"$(dirname "$0")/apt-packages.sh" setup "${packages[@]}"
# Only nginx's binary is wanted (scripts/check-nginx.sh); Debian's package starts and enables a
# service of its own where systemd runs, which an install made here stops again.
if [[ $had_nginx != *"install ok installed"* ]] && command -v systemctl >/dev/null &&
  systemctl is-active --quiet nginx 2>/dev/null; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" systemctl disable --now nginx
fi
