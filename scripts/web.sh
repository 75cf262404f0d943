#!/usr/bin/env bash
# Builds the game for the browser into build/web/site (index.html, the .js, the .wasm, the packed
# assets, the manifest, the icons and the service worker), from Debian's emscripten and the
# libraries that scripts/web-deps.sh builds once into build/web/deps (WEB_DEPS=... elsewhere).
#   scripts/web.sh            build the site
#   scripts/web.sh --tests    also build the tests that need no window, and run them under Node
#   scripts/web.sh --serve    build, then serve the site on http://127.0.0.1:8080 (PORT=...)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
tests=0 serve=0
for a in "$@"; do
  case $a in
    --tests) tests=1 ;;
    --serve) serve=1 ;;
    *) echo "usage: scripts/web.sh [--tests] [--serve]" >&2; exit 2 ;;
  esac
done

scripts/web-setup.sh
scripts/web-deps.sh
prefix=$(cd "${WEB_DEPS:-$root/build/web/deps}" && pwd)/prefix
# Debian's emscripten finds acorn only through NODE_PATH (its optimiser needs it from -O1 on);
# Node 20 runs wasm only without its experimental fetch, and emcmake would pass it a flag it
# rejects, so the toolchain is named here and the emulator set by hand.
export NODE_PATH=/usr/share/nodejs
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH=
cmake_web() { # build-dir options...
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake \
    "-DCMAKE_CROSSCOMPILING_EMULATOR=$(command -v node);--no-experimental-fetch" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DROADGUNNER_BENCH=OFF \
    -DROADGUNNER_WERROR=ON "$@" >"$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; exit 1; }
  cmake --build "$dir" -j "${WEB_JOBS:-$(nproc)}"
}

mkdir -p build/web
cmake_web build/web/game -DROADGUNNER_TESTS=OFF
site=build/web/site
rm -rf "$site.new" && mkdir -p "$site.new"
cp build/web/game/roadgunner.js build/web/game/roadgunner.wasm build/web/game/roadgunner.data \
  "$site.new/"
cp web/index.html web/manifest.webmanifest web/icon.svg "$site.new/"
# The service worker's cache is named after what it caches, so that a new site replaces it.
version=$(cat "$site.new"/* | sha1sum | cut -c1-12)
sed "s/@VERSION@/$version/" web/sw.js >"$site.new/sw.js"
rm -rf "$site" && mv "$site.new" "$site"
echo "web: $site (version $version), $(du -sh "$site" | cut -f1), $(cat "$site"/* | gzip -6 | wc -c) bytes gzipped"

if [ "$tests" = 1 ]; then
  # -O1: clang 14 crashes splitting one of the tests' routines at -O2 and above.
  cmake_web build/web/tests -DROADGUNNER_SDL=OFF -DROADGUNNER_TESTS=ON \
    "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG"
  scripts/web-unit-tests.sh build/web/tests/roadgunner_tests.js
fi

if [ "$serve" = 1 ]; then
  port=${PORT:-8080}
  echo "web: serving on http://127.0.0.1:$port/ (Ctrl-C stops)"
  exec node tests/web/server.mjs "$site" "$port"
fi
