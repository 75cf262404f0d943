#!/usr/bin/env bash
# Builds the libraries of the browser build (SDL2, SDL2_image, SDL2_ttf, SDL2_mixer, FreeType,
# SQLite, zlib, GoogleTest) with emscripten from Debian's source packages, into a prefix that
# later runs reuse. The system's apt configuration is left alone: the source list and its
# indexes live in the cache folder. The libraries that need none of the others build side by side.
#   WEB_DEPS=folder   the cache (default build/web/deps)
#   WEB_JOBS=N        compile jobs of each library's build (default: the cores)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
deps=${WEB_DEPS:-$root/build/web/deps}
mkdir -p "$deps"
deps=$(cd "$deps" && pwd)
prefix=$deps/prefix

# The prefix is good for as long as this script, its configure results and the toolchain stay
# the same.
# (sed, not head: with pipefail a reader that stops early fails the line.)
emcc_id=$(emcc --version 2>/dev/null | sed -n 1p)
stamp="$({ cat "$0"; cat "$root"/scripts/web-checks/*.cmake 2>/dev/null || true; } |
  sha1sum | cut -d' ' -f1) $emcc_id"
if [ -f "$prefix/.stamp" ] && [ "$(cat "$prefix/.stamp")" = "$stamp" ]; then
  exit 0
fi
started=$(date +%s)
jobs=${WEB_JOBS:-$(nproc)}

# Debian's emscripten finds its JS tools (acorn) only through NODE_PATH; Node 20 runs a wasm
# configure test only without its own fetch.
export NODE_PATH=/usr/share/nodejs
emulator="$(command -v node);--no-experimental-fetch"
toolchain=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake
cflags="-O2 -fexceptions"

# The sources: a private list of Debian's deb-src lines, fetched once.
apt_dir=$deps/apt
src_dir=$deps/src
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$src_dir"
cat >"$apt_dir/sources.list" <<'EOF'
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm-updates main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian-security bookworm-security main
EOF
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
          -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
          -o APT::Sandbox::User=root)
packages=(libsdl2 libsdl2-image libsdl2-ttf libsdl2-mixer freetype sqlite3 zlib)
missing=()
for p in "${packages[@]}"; do
  ls "$src_dir/$p"_*.dsc >/dev/null 2>&1 || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "web-deps: fetching the sources of ${missing[*]}"
  apt-get "${apt_opts[@]}" -qq update
  (cd "$src_dir" && apt-get "${apt_opts[@]}" -qq source --download-only "${missing[@]}")
fi
source_tree() { # the unpacked tree of a source package, unpacked on first use
  local dsc
  dsc=$(ls "$src_dir/$1"_*.dsc | sed -n 1p)
  local dir
  dir=$src_dir/$(basename "$dsc" .dsc | sed -E 's/_([^-]*)(-[^-]*)?$/-\1/')
  [ -d "$dir" ] || (cd "$src_dir" && dpkg-source --no-check -x "$dsc" "$dir" >/dev/null)
  echo "$dir"
}

rm -rf "$prefix" "$deps/work"
mkdir -p "$prefix/lib/pkgconfig" "$prefix/include" "$deps/work" "$deps/checks"

# A configure check (HAVE_... and the like) is an emcc run of a second or more, one after the
# other: most of a library's time. Their results are kept for each library, its source version,
# the toolchain and the flags: in the cache folder after each configure, and in
# scripts/web-checks for a fresh machine (after a change of those, copy build/web/deps/checks/
# there). Results that do not match are not used: the checks run again.
checks_key() { # name source-dir
  echo "# $1 from $(basename "$2") ($(sha1sum "$2/CMakeLists.txt" | cut -c1-12)), $emcc_id, $cflags"
}
checks_file() { # name source-dir: the results that hold for it, if any
  local key
  key=$(checks_key "$1" "$2")
  for f in "$deps/checks/$1.cmake" "$root/scripts/web-checks/$1.cmake"; do
    if [ -f "$f" ] && [ "$(head -1 "$f")" = "$key" ]; then
      echo "$f"
      return
    fi
  done
}
save_checks() { # name source-dir: the results the configure found or was given
  { checks_key "$1" "$2"
    sed -nE 's/^([A-Za-z][A-Za-z0-9_]*):INTERNAL=([A-Za-z0-9_.+-]*)$/set(\1 "\2" CACHE INTERNAL "")/p' \
      "$deps/work/$1/CMakeCache.txt" | { grep -v -e '^set(CMAKE_' -e '^set(FIND_PACKAGE_' || true; }
  } >"$deps/checks/$1.cmake.new"
  mv "$deps/checks/$1.cmake.new" "$deps/checks/$1.cmake"
}

cmake_lib() { # name source-dir cmake-options...
  local name=$1 src=$2 begun
  shift 2
  begun=$(date +%s)
  local known=() from=" (configure checks run)"
  local checks
  checks=$(checks_file "$name" "$src")
  if [ -n "$checks" ]; then
    known=(-C "$checks")
    from=""
  fi
  echo "web-deps: $name$from"
  cmake "${known[@]}" -S "$src" -B "$deps/work/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=$toolchain "-DCMAKE_CROSSCOMPILING_EMULATOR=$emulator" \
    "-DCMAKE_C_FLAGS=$cflags" "-DCMAKE_CXX_FLAGS=$cflags" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF \
    "$@" >"$deps/work/$name.log" 2>&1 || { tail -40 "$deps/work/$name.log"; exit 1; }
  save_checks "$name" "$src"
  cmake --build "$deps/work/$name" -j "$jobs" >>"$deps/work/$name.log" 2>&1 \
    || { tail -40 "$deps/work/$name.log"; exit 1; }
  cmake --install "$deps/work/$name" >>"$deps/work/$name.log" 2>&1
  echo "web-deps: $name built in $(($(date +%s) - begun)) s"
}
side_by_side() { # step... : each a function, run at once; fails if one did
  local pids=() failed=0 i
  for step in "$@"; do
    "$step" &
    pids+=($!)
  done
  for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || { echo "web-deps: ${*:$((i + 1)):1} failed"; failed=1; }
  done
  [ "$failed" = 0 ] || exit 1
}

sdl2() {
  cmake_lib sdl2 "$(source_tree libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL_THREADS=OFF
}
freetype() { # on the zlib below: its own copy would clash with it in the game's link
  cmake_lib freetype "$(source_tree freetype)" -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
    -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}
sdl2_image() {
  cmake_lib sdl2_image "$(source_tree libsdl2-image)" -DSDL2IMAGE_SAMPLES=OFF \
    -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_DEPS_SHARED=OFF \
    -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF \
    -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_SVG=ON
}
sdl2_ttf() {
  cmake_lib sdl2_ttf "$(source_tree libsdl2-ttf)" -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF \
    -DSDL2TTF_HARFBUZZ=OFF
}
sdl2_mixer() {
  cmake_lib sdl2_mixer "$(source_tree libsdl2-mixer)" -DSDL2MIXER_SAMPLES=OFF \
    -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_CMD=OFF \
    -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_MP3=OFF \
    -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_WAVE=ON
}
gtest() {
  cmake_lib gtest /usr/src/googletest -DINSTALL_GTEST=ON -DBUILD_GMOCK=ON
}
sqlite() { # the amalgamation, made from the source tree with the host's tools
  echo "web-deps: sqlite"
  local src
  src=$(source_tree sqlite3)
  mkdir -p "$deps/work/sqlite"
  (cd "$deps/work/sqlite" && "$src/configure" --disable-tcl >configure.log 2>&1 &&
    make sqlite3.c >make.log 2>&1) || { tail -20 "$deps/work/sqlite/"*.log; exit 1; }
  emcc $cflags -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION \
    -c "$deps/work/sqlite/sqlite3.c" -o "$deps/work/sqlite/sqlite3.o"
  emar rcs "$prefix/lib/libsqlite3.a" "$deps/work/sqlite/sqlite3.o"
  cp "$deps/work/sqlite/sqlite3.h" "$prefix/include/"
}
zlib() { # its sources as they are: a zconf.h for any platform comes with them
  echo "web-deps: zlib"
  local src
  src=$(source_tree zlib)
  mkdir -p "$deps/work/zlib"
  local f objects=()
  for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
    inftrees trees uncompr zutil; do
    emcc $cflags -DHAVE_UNISTD_H -DHAVE_STDARG_H -c "$src/$f.c" -o "$deps/work/zlib/$f.o"
    objects+=("$deps/work/zlib/$f.o")
  done
  emar rcs "$prefix/lib/libz.a" "${objects[@]}"
  cp "$src/zlib.h" "$src/zconf.h" "$prefix/include/"
}
# The SDL2 libraries build on SDL2, FreeType on zlib, SDL2_ttf on FreeType; the rest on nothing.
side_by_side sdl2 gtest sqlite zlib
freetype
side_by_side sdl2_image sdl2_ttf sdl2_mixer

# The static SDL2_image, SDL2_ttf and SDL2_mixer install no .pc file; the game finds every
# library through pkg-config.
pc() { # name requires libs cflags
  cat >"$prefix/lib/pkgconfig/$1.pc" <<EOF
prefix=$prefix
Name: $1
Description: $1 for the browser build
Version: 0
Requires: $2
Libs: -L\${prefix}/lib $3
Cflags: -I\${prefix}/include $4
EOF
}
pc sqlite3 "" "-lsqlite3" ""
pc zlib "" "-lz" ""
pc SDL2_image "sdl2" "-lSDL2_image" "-I\${prefix}/include/SDL2"
pc SDL2_ttf "sdl2" "-lSDL2_ttf -lfreetype -lz" "-I\${prefix}/include/SDL2"
pc SDL2_mixer "sdl2" "-lSDL2_mixer" "-I\${prefix}/include/SDL2"
[ -f "$prefix/lib/pkgconfig/sdl2.pc" ] || { echo "web-deps: SDL2 installed no sdl2.pc"; exit 1; }

# nlohmann_json is headers only: the host's copy serves.
mkdir -p "$prefix/share/cmake"
cp -r /usr/include/nlohmann "$prefix/include/"
cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"

echo "$stamp" >"$prefix/.stamp"
rm -rf "$deps/work"
echo "web-deps: built in $(($(date +%s) - started)) s"
