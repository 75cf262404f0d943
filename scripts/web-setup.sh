#!/usr/bin/env bash
# Installs the Debian packages of the browser build and its test: emscripten, the tools that
# fetch and unpack Debian's source packages, Tcl for SQLite's amalgamation, Ninja, Node and
# Chromium, SQLite's shell for the test, and npm where Node came without it (Debian packs it
# apart). Does nothing when all are present.
set -euo pipefail
packages=(emscripten dpkg-dev tcl ninja-build cmake pkg-config fonts-dejavu-core nodejs chromium sqlite3)
command -v npm >/dev/null || packages+=(npm)
exec "$(dirname "$0")/apt-packages.sh" web-setup "${packages[@]}"
