#!/usr/bin/env bash
# Checks server/deploy/nginx.conf with `nginx -t`: inside a main configuration of its own, with a
# throwaway certificate in place of the real one. Nothing is started. Exits 77 (a skip for ctest)
# when nginx is not installed (scripts/setup.sh installs it).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
nginx=$(command -v nginx || true)
[ -x "$nginx" ] || nginx=/usr/sbin/nginx
if [ ! -x "$nginx" ]; then
  echo "check-nginx: nginx is not installed; skipped"
  exit 77
fi
dir=$(mktemp -d "${TEST_TMPDIR:-/tmp}/nginx-check.XXXXXX")
trap 'rm -rf "$dir"' EXIT
openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=games.example.com \
  -keyout "$dir/privkey.pem" -out "$dir/fullchain.pem" 2>/dev/null
sed "s#/etc/ssl/roadgunner/#$dir/#" "$repo/server/deploy/nginx.conf" > "$dir/roadgunner.conf"
cat > "$dir/nginx.conf" <<CONF
pid $dir/nginx.pid;
error_log $dir/error.log;
events {}
http {
  access_log $dir/access.log;
  client_body_temp_path $dir/body;
  proxy_temp_path $dir/proxy;
  include $dir/roadgunner.conf;
}
CONF
"$nginx" -t -q -p "$dir" -c "$dir/nginx.conf"
echo "check-nginx: server/deploy/nginx.conf is valid"
