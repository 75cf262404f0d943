#!/usr/bin/env bash
# Runs the tests that need no window on the browser build (wasm under Node), on the real file
# system. A few cannot run there, each for the reason beside it. Then the native game (NATIVE,
# default build/test/roadgunner, as scripts/test.sh builds it) verifies the run record of the
# Extreme battle the wasm engine played: the two builds must replay alike.
#   scripts/web-unit-tests.sh build/web/tests/roadgunner_tests.js
set -euo pipefail
cd "$(dirname "$0")/.."
tests=${1:-build/web/tests/roadgunner_tests.js}
excluded=(
  # They start the game's executable as a process; Node's wasm has no processes.
  "*RunTest.*" "BotRun.*" "BattleFlagTest.*"
  "RunRecordTest.TheBotsExtremeBattleReplaysToItsScoreAndAChangedRecordIsRefused"
  "RunRecordTest.VerifyRefusesWhatIsNoRecordAndARecordOfAnotherVersion"
  "RunRecordTest.ARecordWithEveryProfileValueAndTheSameRunTrimmedVerifyToItsScore"
  # Two threads; the browser build has none.
  "BlockPoolTest.TwoThreadsShareOnePool"
  # They set TZ to other zones: the browser's C library takes its zone from the system (the
  # JavaScript clock), not from TZ.
  "DateTimeTest.BinaryFormHoldsUtcTicksOfTheLocalTime" "DateTimeTest.CalendarFieldsMatchTheCLibrary"
  "DateTimeTest.StampsRoundTripToTheSameLocalTime" "DateTimeTest.DifferencesAreWallClockTime"
  "DateTimeTest.TextWrittenInOneZoneReadsAsTheSameInstantInAnother"
  "ClockTest.FixedClockShowsTheSetInstantInLocalTimeAndAdvances"
)
filter="-$(IFS=:; echo "${excluded[*]}")"
export TEST_TMPDIR=$PWD/build/web/tests/tmp
rm -rf "$TEST_TMPDIR" && mkdir -p "$TEST_TMPDIR"
node --no-experimental-fetch "$tests" --gtest_filter="$filter" --gtest_brief=1 |
  tee "$TEST_TMPDIR/out.txt"

native=${NATIVE:-build/test/roadgunner}
record=$(sed -n 's/^in-process run record: //p' "$TEST_TMPDIR/out.txt")
[ -f "$record" ] || { echo "web-unit-tests: the Extreme battle left no run record"; exit 1; }
if [ ! -x "$native" ]; then
  echo "web-unit-tests: no native game at $native: the browser's run record is not verified"
  exit 0
fi
verdict=$(SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 \
  "$native" --verify "$record" --data-dir "$TEST_TMPDIR/native-verify" 2>/dev/null) || {
  echo "web-unit-tests: the native game refuses the browser's run record: $verdict"
  exit 1
}
echo "web-unit-tests: the browser's run record, verified by $native: $verdict"
