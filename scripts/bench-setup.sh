# Sourced by the scripts that run the battle benchmarks several times: builds the release
# benchmarks (listing them runs none), makes a temporary folder in $dir that goes when the script
# ends, and picks the drivers that need no display or sound card.
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
scripts/bench.sh --benchmark_list_tests >/dev/null
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# run_battle BUILD FILTER OUT: one run of the benchmarks of BUILD that FILTER names, the
# results in OUT as JSON. CORE=K runs it on that core alone: on a shared host the speed of the
# smaller cases follows the core the run lands on (see docs/performance.md).
run_battle() {
  local pin=()
  if [ -n "${CORE:-}" ]; then pin=(taskset -c "$CORE"); fi
  "${pin[@]}" "$1" --benchmark_filter="$2" --benchmark_out="$3" --benchmark_out_format=json \
    >/dev/null 2>&1
}
