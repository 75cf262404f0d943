#!/usr/bin/env bash
# The game names profile keys only through ProfileKeys (src/profile/ProfileKeys.h): a key written
# as a string where it is read or written would read 0 on a typo, silently.
set -euo pipefail
cd "$(dirname "$0")/.."
hits=$(grep -rnE '(Get|Set)(Int|Float|String)\("|HasKey\("' src --include='*.h' --include='*.cpp' |
       grep -v '^src/platform/' || true)
if [[ -n "$hits" ]]; then
  echo "profile keys as string literals (use the constants of ProfileKeys):"
  echo "$hits"
  exit 1
fi
