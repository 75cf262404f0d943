#!/usr/bin/env bash
# Where the battle frame's cost grows from 2,000 to 10,000 bikes and shots: profiles BM_BattleFrame
# /2000 and /10000 in the release benchmarks with `perf record` (cpu-clock samples, call stacks
# from the debug frames), REPS times each (default 3, in turn), puts each sample of a timed frame
# in the phase of the frame it lies in, and prints each phase's share of the frame in both cases,
# how many times its samples a frame grew, and that growth over the whole frame's (the cases time
# different numbers of frames, at the same sampling rate, so the samples are counted a frame). The
# host's load moves the whole frame's growth from run to run; a phase's growth over the whole
# frame's is the steadier figure: above 1, the phase grows faster than the frame. Needs perf
# (Debian: linux-perf) and a kernel that lets it sample this user (kernel.perf_event_paranoid at
# most 2). CORE=K runs every run on that core.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v perf >/dev/null || { echo "bench-phases: perf is not installed (apt-get install linux-perf)" >&2; exit 1; }
. scripts/bench-setup.sh
pin=()
if [ -n "${CORE:-}" ]; then pin=(taskset -c "$CORE"); fi
reps=${REPS:-3}
for r in $(seq "$reps"); do
  for n in 2000 10000; do
    "${pin[@]}" perf record -q -o "$dir/$n.$r.data" -e cpu-clock -F 2500 \
      --call-graph dwarf,16384 build/bench/roadgunner_bench \
      --benchmark_filter="BM_BattleFrame/$n/" --benchmark_out="$dir/$n.$r.json" >/dev/null 2>&1
    perf script -i "$dir/$n.$r.data" -F ip,sym 2>/dev/null >"$dir/$n.$r.txt"
    rm "$dir/$n.$r.data"
  done
done
python3 - "$dir" <<'PY'
import collections, glob, json, os, sys
# The first that a sample's stack holds names its phase.
PHASES = [
    ("trigger step", "TriggerSystem::Step"),
    ("contacts", "Engine::StepTriggers()::{lambda(ObjectRef const&, ObjectRef const&)"),
    ("shapes and pairs", "Engine::StepTriggers"),
    ("bodies", "Engine::StepBodies"),
    ("fixed hooks", "Engine::RunFixedStep"),
    ("frame hooks", "Engine::RunHook"),
    ("starts", "Engine::RunStarts"),
    ("expiry", "World::ExpireDelayed"),
    ("freeing", "World::FreeDestroyed"),
]

def count(n):
    counts = collections.Counter()
    stack = []
    def done():
        if any("TimedFrame" in s for s in stack):
            for name, symbol in PHASES:
                if any(symbol in s for s in stack):
                    counts[name] += 1
                    break
            else:
                counts["other"] += 1
        stack.clear()
    for path in glob.glob(os.path.join(sys.argv[1], f"{n}.*.txt")):
        for line in open(path, errors="replace"):
            line = line.strip()
            if not line:
                done()
            else:
                stack.append(line)
        done()
    frames = sum(b["iterations"] for path in glob.glob(os.path.join(sys.argv[1], f"{n}.*.json"))
                 for b in json.load(open(path))["benchmarks"])
    if not frames:
        sys.exit(f"bench-phases: BM_BattleFrame/{n} timed no frame; run build/bench/"
                 f"roadgunner_bench --benchmark_filter=BM_BattleFrame/{n}/ to see why")
    return collections.Counter({k: v / frames for k, v in counts.items()})

small, large = count(2000), count(10000)
total_s, total_l = sum(small.values()), sum(large.values())
whole = total_l / total_s
print(f"samples a timed frame: 2000: {total_s:.2f}, 10000: {total_l:.2f}")
print(f"{'phase':18} {'2000':>7} {'10000':>7} {'growth':>7} {'/ frame':>8}")
for name in [p for p, _ in PHASES] + ["other"]:
    s, l = small[name], large[name]
    growth = f"{l / s:7.2f} {l / s / whole:8.2f}" if s else "      -        -"
    print(f"{name:18} {100 * s / total_s:6.1f}% {100 * l / total_l:6.1f}% {growth}")
print(f"{'whole frame':18} {'':7} {'':7} {whole:7.2f}")
PY
