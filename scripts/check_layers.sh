#!/usr/bin/env bash
# Checks the order of the folders (see docs/architecture.md): a platform file includes only its
# own folder and the folders below it, and no game header; a game file includes the platform, its
# own folder and the game folders it may use; only platform/sdl includes SDL.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
platform=src/platform

# What each platform folder may include besides itself.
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

# What each game folder (src/NAME) may include besides itself and the platform. The files
# directly in src/ (the scripts' registry, main.cpp) may include every game folder.
declare -A game_allowed=(
  [profile]=""
  [services]="profile"
  [battle]="profile services"
  [enemies]="profile services battle"
  [menu]="profile services"
  [bot]="profile services battle enemies menu"
)

includes() { sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$1"; }

declare -A home=()
for dir in "$platform"/*/; do
  folder=$(basename "$dir")
  if [[ ! -v allowed[$folder] ]]; then
    echo "$platform/$folder: a folder with no place in the order; add it here and to the docs"
    exit 1
  fi
  for f in "$dir"*; do home[$(basename "$f")]=$folder; done
done
for dir in src/*/; do
  folder=$(basename "$dir")
  [[ "$folder" == platform ]] && continue
  if [[ ! -v game_allowed[$folder] ]]; then
    echo "src/$folder: a game folder with no place in the order; add it here and to the docs"
    exit 1
  fi
done

bad=0
for file in "$platform"/*/*; do
  folder=$(basename "$(dirname "$file")")
  while IFS= read -r name; do
    if [[ -f "src/$name" ]]; then
      echo "$file includes the game's $name"
      bad=1
      continue
    fi
    target=${home[$name]:-}
    [[ -z "$target" || "$target" == "$folder" ]] && continue
    if [[ " ${allowed[$folder]} " != *" $target "* ]]; then
      echo "$file includes $name from platform/$target, which is not below platform/$folder"
      bad=1
    fi
  done < <(includes "$file")
done

# Game headers are included by their path under src/ ("battle/Level.h").
for folder in "${!game_allowed[@]}"; do
  for file in src/"$folder"/*; do
    while IFS= read -r name; do
      [[ -f "src/$name" ]] || continue
      target=$(dirname "$name")
      [[ "$target" == "$folder" ]] && continue
      if [[ "$target" == . ]]; then
        echo "$file includes $name, which only the files directly in src/ may use"
        bad=1
      elif [[ " ${game_allowed[$folder]} " != *" $target "* ]]; then
        echo "$file includes $name from src/$target, which src/$folder may not use"
        bad=1
      fi
    done < <(includes "$file")
  done
done

while IFS= read -r hit; do
  echo "$hit: SDL outside $platform/sdl"
  bad=1
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]SDL' src tests bench \
           --include='*.h' --include='*.cpp' | grep -v "^$platform/sdl/" || true)

exit $bad
