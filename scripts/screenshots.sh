#!/usr/bin/env bash
# Screenshots of every garage page and pop-up, taken by the game itself under SDL's offscreen
# driver: each shot is a short --replay of presses by object path, then --screenshot.
#   scripts/screenshots.sh [OUT-DIR] [WIDTHxHEIGHT]      (defaults: build/screenshots, 540x960)
# The profile is a first-run one with balances and a few purchases written in (Python's sqlite3),
# so that the shop, the armory and the pop-ups show their affordable and owned states.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build/screenshots}"
size="${2:-540x960}"
game="${ROADGUNNER:-build/release/roadgunner}"
if [ ! -x "$game" ]; then
  scripts/setup.sh
  cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build/release -j "$(nproc)" --target roadgunner
fi
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

# A first-run profile, then the values the shots need.
"$game" --headless --frames 2 --data-dir "$work/profile" >/dev/null
python3 - "$work/profile/profile.db" <<'EOF'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
values = {"Gems": 900, "Currency": 12850, "StatsToSpend": 3, "Speed": 20, "Power": 35, "Armor": 13,
          "Gun2": 1, "Projectile1": 1, "ProjectileForGun2": 1, "Car1": 1, "VIP1": 1,
          "BoostSpeed": 2, "BoostArmor": 3, "RateGame": 1, "RateGameCounter": 0}
for key, value in values.items():
    db.execute("INSERT INTO profile(key, type, value) VALUES (?, 'int', ?) "
               "ON CONFLICT(key) DO UPDATE SET type = 'int', value = excluded.value", (key, value))
db.execute("UPDATE profile SET value = ? WHERE key = 'UnlockedLevels'", ("|".join(["1"] * 3 + ["0"] * 28),))
db.commit()
EOF
cp -r "$work/profile" "$work/profile-rate"
python3 - "$work/profile-rate/profile.db" <<'EOF'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("UPDATE profile SET value = 0 WHERE key = 'RateGame'")
db.execute("UPDATE profile SET value = 5 WHERE key = 'RateGameCounter'")
db.commit()
EOF

# Short of gems and coins: a tap on what they do not cover says so.
cp -r "$work/profile" "$work/profile-poor"
python3 - "$work/profile-poor/profile.db" <<'EOF'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("UPDATE profile SET value = 5 WHERE key = 'Gems'")
db.execute("UPDATE profile SET value = 40 WHERE key = 'Currency'")
db.commit()
EOF

# A cloud save that has played longer than the profile: the garage restores it and says so.
cp -r "$work/profile" "$work/profile-other"
python3 - "$work/profile-other/profile.db" <<'EOF'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("UPDATE profile SET value = 5000 WHERE key = 'TimePlayed'")
db.execute("UPDATE profile SET value = 4321 WHERE key = 'Gems'")
db.commit()
EOF
cp -r "$work/profile" "$work/profile-restore"
"$game" --headless --seconds 4 --ads off --data-dir "$work/profile-other" \
  --games-dir "$work/profile-restore/games-service" >/dev/null 2>&1

# Seconds from milliseconds, for the replay lines.
secs() { printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)); }

# shot NAME PRESS... : the presses go in half a second apart once the garage is up (2.3 s);
# "back" holds the back key for a moment instead of pressing a widget.
shot() {
  local name="$1"
  shift
  local ms=3000 replay="$work/$name.jsonl" profile="$work/profile" extra=()
  case "$name" in
    rate-prompt*) profile="$work/profile-rate" ;;
    cloud-restored) profile="$work/profile-restore" ;;
    not-enough*) profile="$work/profile-poor" ;;
    ads-off) extra=(--ads off) ;;
    demo) extra=(--autoplay) ;;
  esac
  : >"$replay"
  for press in "$@"; do
    if [ "$press" = back ]; then
      printf '{"t":%s,"key":"back","down":true}\n{"t":%s,"key":"back","down":false}\n' \
        "$(secs $ms)" "$(secs $((ms + 100)))" >>"$replay"
    else
      printf '{"t":%s,"press":"%s"}\n' "$(secs $ms)" "$press" >>"$replay"
    fi
    ms=$((ms + 500))
  done
  rm -rf "$work/run" && cp -r "$profile" "$work/run"
  "$game" --replay "$replay" --window "$size" --data-dir "$work/run" --seed 3 "${extra[@]}" \
    --screenshot "$out/$name.png" --at "$(secs $ms)" --seconds "$(secs $((ms + 100)))" >/dev/null
  echo "$out/$name.png"
}

P=Canvas/Pages
W=Canvas/PopUp/Window
shot armory
shot car Canvas/TabBar/CarTab
shot shop Canvas/TabBar/ShopTab
shot options Canvas/TabBar/OptionsTab
shot boosts Canvas/TabBar/BoostsTab
shot level-select $P/ArmoryPage/PlayButton
shot level-select-extreme $P/ArmoryPage/PlayButton $P/LevelSelectPage/NextMode \
  $P/LevelSelectPage/NextMode $P/LevelSelectPage/NextMode
shot popup1-projectiles $P/ArmoryPage/GunSlots/Gun0
shot popup2-car Canvas/TabBar/ShopTab $P/ShopPage/Car2
shot popup3-stats Canvas/TabBar/ShopTab $P/ShopPage/Offer1
shot popup4-unlock $P/ArmoryPage/GunSlots/Gun4
shot popup6-exit back
shot rate-prompt
shot rate-prompt-exit back
shot cloud-restored
shot not-enough-gems $P/ArmoryPage/GunSlots/Gun4
shot ads-off
shot demo
shot achievements Canvas/TopBar/AchievementsButton
