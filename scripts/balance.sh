#!/usr/bin/env bash
# Headless campaigns from a fresh profile over ten seeds, played by the bot, and the report they
# make: docs/balance.md and its plot docs/balance.svg. Also times a 100-battle campaign.
# Settings from the environment: SEEDS ("1 2 ... 10"), CAP (battles a campaign may take to open
# Extreme, 300), EXTREME (Extreme battles played once it is open, 5), JOBS (campaigns at once),
# GAME (a roadgunner already built; otherwise the release build is made), SOAK (simulated
# seconds of one more campaign under the sanitizers, in scripts/test.sh's build/test; 0 skips it
# and the report shows the soaks kept in build/soak*), SOAK_DIR (where the soak goes, build/soak),
# CAMPAIGNS (0: only the soak, and the report again from the last campaigns).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# The plot's tool, for this report only: the game's build does not need it.
if ! command -v gnuplot >/dev/null; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends gnuplot-nox
fi
campaigns=${CAMPAIGNS:-1}
game=${GAME:-}
if [ -z "$game" ] && [ "$campaigns" != 0 ]; then
  cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DROADGUNNER_TESTS=OFF -DROADGUNNER_BENCH=OFF >/dev/null
  cmake --build build/release --target roadgunner -j "$(nproc)"
  game=build/release/roadgunner
fi
seeds=${SEEDS:-1 2 3 4 5 6 7 8 9 10}
cap=${CAP:-300}
extreme=${EXTREME:-5}
jobs=${JOBS:-$(nproc)}
out=build/balance
soakdir=${SOAK_DIR:-build/soak}

# One run with its trace thinned to the summary on the way to the disk.
run() {
  local dir=$1 name=$2
  shift 2
  mkfifo "$dir/$name.fifo"
  grep '"event":"summary"' <"$dir/$name.fifo" >"$dir/$name.jsonl" &
  local reader=$!
  local code=0
  "$game" --headless --autoplay --data-dir "$dir/profile" --log-file "$dir/$name.log" \
    --trace "$dir/$name.fifo" "$@" 2>"$dir/$name.err" || code=$?
  wait "$reader" || true
  rm -f "$dir/$name.fifo"
  echo "$code" >"$dir/$name.code"
}

campaign() {
  local seed=$1 dir=$out/seed$1
  mkdir -p "$dir"
  local start end
  start=$(date +%s.%N)
  run "$dir" campaign --seed "$seed" --until extreme --battles "$cap"
  end=$(date +%s.%N)
  echo "$start $end" >"$dir/campaign.wall"
  # Extreme, once open: the waves a fresh campaign's car reaches.
  if grep -q '"extremeOpenedAt":[1-9]' "$dir/campaign.jsonl"; then
    run "$dir" extreme --seed "$seed" --battles "$extreme"
  fi
  echo "seed $seed done"
}

speed_and_campaigns() {
  rm -rf "$out"
  mkdir -p "$out"
  # The speed goal: 100 battles from a fresh profile, nothing else running, at the default 60
  # frames a second and at 20 (the fixed steps stay 50 a second).
  for fps in 60 20; do
    local dir=$out/speed$fps
    mkdir -p "$dir"
    local start end
    start=$(date +%s.%N)
    "$game" --headless --autoplay --battles "${SPEED:-100}" --seed 1 --fps "$fps" \
      --data-dir "$dir/profile" --log-file "$dir/run.log" 2>"$dir/run.err"
    end=$(date +%s.%N)
    echo "$start $end" >"$dir/wall"
  done

  local running=0
  for seed in $seeds; do
    campaign "$seed" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
      wait -n
      running=$((running - 1))
    fi
  done
  wait
}
[ "$campaigns" != 0 ] && speed_and_campaigns

# The long run under AddressSanitizer and UndefinedBehaviorSanitizer.
soak=${SOAK:-0}
if [ "$soak" != 0 ]; then
  [ -x build/test/roadgunner ] || scripts/test.sh
  rm -rf "$soakdir"
  mkdir -p "$soakdir"
  # The commit the sanitizer build was made from, as the checkout was when the soak began.
  git rev-parse --short HEAD >"$soakdir/soak.commit"
  start=$(date +%s.%N)
  game=build/test/roadgunner run "$soakdir" soak --seed 11 --battles 100000 --seconds "$soak"
  end=$(date +%s.%N)
  echo "$start $end" >"$soakdir/soak.wall"
fi

# With CAMPAIGNS=0 the report is written again from the last campaigns, if there are any.
[ "$campaigns" = 0 ] && [ ! -d "$out/speed60" ] && exit 0
BALANCE_JOBS=$jobs BALANCE_GAME=${GAME:-} python3 tools/balance_report.py "$out" docs/balance.md docs/balance.svg "$cap" "$extreme" 'build/soak*'
echo "balance: wrote docs/balance.md and docs/balance.svg"
