#!/usr/bin/env bash
# The browser test: installs puppeteer-core (24.x, which runs on Debian's Node 20) into
# build/web/npm from tests/web's lock file, and plays the site of scripts/web.sh in Debian's
# Chromium (tests/web/game.test.mjs). Its screenshots go to docs/web (SHOTS=... elsewhere).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/web-setup.sh
[ -f build/web/site/index.html ] || { echo "web-test: no site; run scripts/web.sh first" >&2; exit 1; }
npm_dir=build/web/npm
if ! cmp -s tests/web/package-lock.json "$npm_dir/package-lock.json" 2>/dev/null ||
   [ ! -d "$npm_dir/node_modules/puppeteer-core" ]; then
  rm -rf "$npm_dir" && mkdir -p "$npm_dir"
  cp tests/web/package.json tests/web/package-lock.json "$npm_dir/"
  # No install scripts: puppeteer-core downloads no browser, and none is wanted.
  (cd "$npm_dir" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error)
fi
node --test tests/web/
