# Sourced by the scripts that run the battle benchmarks several times: builds the release
# benchmarks (listing them runs none), makes a temporary folder in $dir that goes when the script
# ends, and picks the drivers that need no display or sound card.
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
scripts/bench.sh --benchmark_list_tests >/dev/null
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# run_battle BUILD FILTER OUT [HOST]: one run of the benchmarks of BUILD that FILTER names, the
# results in OUT as JSON. CORE=K runs it on that core alone: on a shared host the speed of the
# smaller cases follows the core the run lands on (see docs/performance.md). HOST, when given,
# gets what the host took of the run: the time stolen from the machine (all its cores, from
# /proc/stat) and how often the run was switched out against its will.
run_battle() {
  local pin=()
  if [ -n "${CORE:-}" ]; then pin=(taskset -c "$CORE"); fi
  local run=("${pin[@]}" "$1" --benchmark_filter="$2" --benchmark_out="$3"
    --benchmark_out_format=json)
  if [ -z "${4:-}" ]; then
    "${run[@]}" >/dev/null 2>&1
    return
  fi
  python3 - "$4" "${run[@]}" <<'PY'
import os, resource, subprocess, sys
def stolen():
    # The machine's stolen time, in clock ticks: the eighth figure of the "cpu" line.
    with open("/proc/stat") as f:
        return int(f.readline().split()[8])
before = stolen()
quiet = subprocess.DEVNULL
code = subprocess.run(sys.argv[2:], stdout=quiet, stderr=quiet).returncode
ms = (stolen() - before) * 1000 // os.sysconf("SC_CLK_TCK")
with open(sys.argv[1], "w") as f:
    f.write(f"{ms} {resource.getrusage(resource.RUSAGE_CHILDREN).ru_nivcsw}\n")
sys.exit(code)
PY
}
