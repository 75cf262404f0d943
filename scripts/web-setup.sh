#!/usr/bin/env bash
# Installs the Debian packages of the browser build and its test: emscripten, the tools that
# fetch and unpack Debian's source packages, Tcl for SQLite's amalgamation, Ninja, Node and
# Chromium, and SQLite's shell for the test. Does nothing when all are present.
set -euo pipefail
packages=(emscripten dpkg-dev tcl ninja-build cmake pkg-config fonts-dejavu-core nodejs chromium sqlite3)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "web-setup: installing ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
