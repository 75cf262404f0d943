#!/usr/bin/env bash
# Runs the tests that need no window on the browser build (wasm under Node), on the real file
# system. A few cannot run there, each for the reason beside it.
#   scripts/web-unit-tests.sh build/web/tests/roadgunner_tests.js
set -euo pipefail
cd "$(dirname "$0")/.."
tests=${1:-build/web/tests/roadgunner_tests.js}
excluded=(
  # They start the game's executable as a process; Node's wasm has no processes.
  "*RunTest.*" "BotRun.*" "BattleFlagTest.*"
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
node --no-experimental-fetch "$tests" --gtest_filter="$filter" --gtest_brief=1
