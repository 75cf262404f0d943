#!/usr/bin/env bash
# scripts/check_layers.sh on a small tree: each include that breaks the order is named, and the
# includes the order allows pass.
set -euo pipefail
check=$(cd "$(dirname "$0")/../.." && pwd)/scripts/check_layers.sh
scratch=$(mktemp -d "${TEST_TMPDIR:-/tmp}/layers.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# A tree that keeps the order: one header a folder, and the includes it allows.
make_tree() {
  rm -rf "$scratch/tree" && mkdir -p "$scratch/tree" && cd "$scratch/tree"
  mkdir -p tests bench src/platform/{core,engine} src/{profile,services,battle,enemies,menu,bot}
  touch src/platform/core/Core.h src/platform/engine/Engine.h src/GameScripts.h
  for f in profile/P services/S battle/B enemies/E menu/M bot/Bot; do touch "src/$f.h"; done
  printf '#include "Core.h"\n' >src/platform/engine/Engine.cpp
  printf '#include "profile/P.h"\n#include "Engine.h"\n' >src/services/S.cpp
  printf '#include "battle/B.h"\n#include "services/S.h"\n' >src/enemies/E.cpp
  printf '#include "menu/M.h"\n#include "enemies/E.h"\n' >src/bot/Bot.cpp
  printf '#include "bot/Bot.h"\n#include "GameScripts.h"\n' >src/main.cpp
}

make_tree
out=$("$check" "$scratch/tree") || { echo "a tree in order fails: $out"; exit 1; }

fail=0
# file | what it gets | what the check must say
while IFS='|' read -r file line expected; do
  make_tree
  mkdir -p "$(dirname "$file")"
  echo "$line" >>"$file"
  if out=$("$check" "$scratch/tree" 2>&1); then
    echo "not caught: $line in $file"
    fail=1
  elif [[ "$out" != *"$expected"* ]]; then
    echo "$line in $file: expected \"$expected\", got: $out"
    fail=1
  fi
done <<'CASES'
src/profile/P.cpp|#include "services/S.h"|src/profile/P.cpp includes services/S.h from src/services, which src/profile may not use
src/battle/B.cpp|#include "enemies/E.h"|which src/battle may not use
src/menu/M.cpp|#include "battle/B.h"|which src/menu may not use
src/services/S.h|#include "menu/M.h"|which src/services may not use
src/bot/Bot.cpp|#include "GameScripts.h"|which only the files directly in src/ may use
src/platform/engine/Engine.cpp|#include "battle/B.h"|src/platform/engine/Engine.cpp includes the game's battle/B.h
src/platform/core/Core.h|#include "Engine.h"|from platform/engine, which is not below platform/core
src/battle/B.cpp|#include <SDL.h>|SDL outside src/platform/sdl
src/extras/X.h||src/extras: a game folder with no place in the order
src/platform/net/N.h||src/platform/net: a folder with no place in the order
CASES
exit $fail
