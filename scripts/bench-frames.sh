#!/usr/bin/env bash
# Whether the slow frames of BM_BattleFrame/N (default 10000) come from the battle or from the
# machine: runs it RUNS times (default 2) in the release benchmarks, keeping every frame's time,
# and prints for each run the p50, the p99 and the range of the mean and of the median over each
# 150 frames (a slow stretch moves both; a few slow frames move only the mean) and what the host
# took of the run (time stolen from the machine, forced switches), then how many of the slowest
# 2 % of frames the runs share. The battle replays exactly, so slow frames that it makes recur at
# the same places; slow frames of a busy machine do not. A run of a smaller case, timed for more
# frames, also prints the p99 of each span of 3,000 frames. For the slowest 1 % of each run it also
# prints how much of their wall time their thread was on the core, their page faults and
# switches, and how a fixed chain of arithmetic timed after each of them ran against its median
# (it slows only when the core itself does, where a frame also slows when others crowd the
# caches). CORE=K runs them on that core alone.
set -euo pipefail
cd "$(dirname "$0")/.."
n=${1:-10000}
runs=${RUNS:-2}
. scripts/bench-setup.sh
for r in $(seq "$runs"); do
  mkdir -p "$dir/$r"
  ROADGUNNER_BENCH_FRAMES="$dir/$r" run_battle build/bench/roadgunner_bench \
    "BM_BattleFrame/$n/" "$dir/$r.json" "$dir/$r.host"
done
python3 - "$dir" "$runs" <<'PY'
import glob, os, statistics, sys
folder, runs = sys.argv[1], int(sys.argv[2])
frames, columns = [], []
for r in range(1, runs + 1):
    (path,) = glob.glob(os.path.join(folder, str(r), "*.txt"))
    # Each line: wall us, thread us, faults, switches, the probe's us.
    rows = [[float(x) for x in line.split()] for line in open(path)]
    columns.append(rows)
    frames.append([row[0] for row in rows])
slowest = []
for r, (t, rows) in enumerate(zip(frames, columns), 1):
    ranked = sorted(t)
    def rank(q): return ranked[min(len(t) - 1, int(q * len(t)))]
    windows = [statistics.mean(t[i:i + 150]) for i in range(0, len(t) - 149, 150)]
    medians = [statistics.median(t[i:i + 150]) for i in range(0, len(t) - 149, 150)]
    print(f"run {r}: {len(t)} frames, p50 {rank(0.5):.0f} us, p99 {rank(0.99):.0f} us "
          f"({rank(0.99) / rank(0.5):.2f} times the p50), "
          f"mean over 150 frames {min(windows):.0f} to {max(windows):.0f} us, "
          f"median {min(medians):.0f} to {max(medians):.0f} us")
    if len(t) >= 6000:
        # What a run of the largest case's length would have reported, span by span.
        spans = [sorted(t[i:i + 3000]) for i in range(0, len(t) - 2999, 3000)]
        p99s = [span[int(0.99 * len(span))] for span in spans]
        print(f"       p99 over each span of 3,000 frames: {min(p99s):.0f} to {max(p99s):.0f} us "
              f"({', '.join(f'{x:.0f}' for x in p99s)})")
    stolen, switched = open(os.path.join(folder, f"{r}.host")).read().split()
    print(f"       the host stole {stolen} ms of the machine's time during the run, and switched "
          f"the run out {switched} times against its will")
    tail = [row for row in rows if row[0] >= rank(0.99)]
    on_core = sum(x[1] for x in tail) / sum(x[0] for x in tail)
    probe = statistics.median(row[4] for row in rows)
    print(f"       slowest 1 %: {statistics.median(x[0] for x in tail) / rank(0.5):.2f} times the "
          f"p50 (median); on the core {100 * on_core:.0f} % of their wall time; "
          f"{sum(x[2] for x in tail):.0f} faults, {sum(x[3] for x in tail):.0f} switches; the "
          f"arithmetic after them {statistics.median(x[4] for x in tail) / probe:.2f} times its "
          f"median ({probe:.1f} us)")
    cut = rank(0.98)
    slowest.append({i for i, x in enumerate(t) if x >= cut})
shared = set.intersection(*slowest)
print(f"slowest 2 %: {len(slowest[0])} frames a run, {len(shared)} shared by every run")
PY
