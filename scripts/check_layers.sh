#!/usr/bin/env bash
# Checks the platform folders' order: a file includes only its own folder and the folders below it
# (see docs/architecture.md), and only platform/sdl includes SDL.
set -euo pipefail
cd "$(dirname "$0")/.."
platform=src/platform

# What each folder may include besides itself.
declare -A allowed=(
  [core]=""
  [physics]="core"
  [audio]="core"
  [ui]="core"
  [store]=""
  [scene]="core physics audio ui"
  [services]="core ui store scene"
  [engine]="core physics audio ui store scene services"
  [sdl]="core physics audio ui store scene services engine"
)

declare -A home=()
for dir in "$platform"/*/; do
  folder=$(basename "$dir")
  if [[ ! -v allowed[$folder] ]]; then
    echo "$platform/$folder: a folder with no place in the order; add it here and to the docs"
    exit 1
  fi
  for f in "$dir"*; do home[$(basename "$f")]=$folder; done
done

bad=0
for file in "$platform"/*/*; do
  folder=$(basename "$(dirname "$file")")
  while IFS= read -r name; do
    target=${home[$name]:-}
    [[ -z "$target" || "$target" == "$folder" ]] && continue
    if [[ " ${allowed[$folder]} " != *" $target "* ]]; then
      echo "$file includes $name from platform/$target, which is not below platform/$folder"
      bad=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done

while IFS= read -r hit; do
  echo "$hit: SDL outside $platform/sdl"
  bad=1
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]SDL' src tests bench \
           --include='*.h' --include='*.cpp' | grep -v "^$platform/sdl/" || true)

exit $bad
