#!/usr/bin/env python3
"""Runs the release benchmarks in the ways docs/performance.md measures them.

usage: tools/bench.py SUBCOMMAND [options]   (tools/bench.py SUBCOMMAND --help for each)

  compare [N|NAME]  this build against BASELINE, in pairs whose order alternates
  scaling           BM_BattleFrame/2000 and /10000 against the scaling goals
  frames [N]        every frame's time of BM_BattleFrame/N, and what the host took of each run
  phases            where the battle frame's cost grows from 2,000 to 10,000 (perf samples)
  figures FILTER    the median over REPS runs of each benchmark's figures
  frame-times [S]   a real battle in a window under Xvfb, on each drawing path
  idle              the garage left alone and a battle in a window under Xvfb: CPU a frame, memory

Every subcommand first builds the release benchmarks (scripts/bench.sh). The settings come from
the environment, as the scripts/bench-*.sh wrappers pass them, or from flags of the same names:
BASELINE (another build's roadgunner_bench), REPS, RUNS and CORE (run every run on that core
alone: on a shared host the speed of the smaller cases follows the core a run lands on).
"""
import argparse
import collections
import contextlib
import glob
import json
import os
import random
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OURS = os.path.join("build", "bench", "roadgunner_bench")
GAME = os.path.join("build", "bench", "roadgunner")


class Failure(Exception):
    """A run that cannot give figures; the message says why."""


def env_int(name, default):
    value = os.environ.get(name, "")
    if not value:
        return default
    try:
        return int(value)
    except ValueError:
        raise Failure(f"{name}={value!r} is not a whole number") from None


def positive(text):
    value = int(text)
    if value < 1:
        raise argparse.ArgumentTypeError(f"{text} is not at least 1")
    return value


# --- the runs, shared by every subcommand -------------------------------------------------------


def build_benchmarks():
    # Listing the benchmarks runs none: this only builds them.
    subprocess.run(["scripts/bench.sh", "--benchmark_list_tests"], check=True,
                   stdout=subprocess.DEVNULL)
    os.environ.update(SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def pinned(core):
    return ["taskset", "-c", str(core)] if core is not None else []


def stolen_ticks():
    # The machine's stolen time, in clock ticks: the eighth figure of the "cpu" line.
    with open("/proc/stat") as f:
        return int(f.readline().split()[8])


def run_battle(build, pattern, out, core, host=None, env=None):
    """One run of the benchmarks of BUILD that PATTERN names, the results in OUT as JSON. HOST,
    when given, gets what the host took of the run: the time stolen from the machine (all its
    cores) in ms, and how often the run was switched out against its will."""
    command = pinned(core) + [build, f"--benchmark_filter={pattern}", f"--benchmark_out={out}",
                              "--benchmark_out_format=json"]
    stolen = stolen_ticks()
    forced = resource.getrusage(resource.RUSAGE_CHILDREN).ru_nivcsw
    code = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                          env=env).returncode
    if code:
        raise Failure(f"{' '.join(command)} failed (exit {code}); run it to see why")
    if host:
        ms = (stolen_ticks() - stolen) * 1000 // os.sysconf("SC_CLK_TCK")
        forced = resource.getrusage(resource.RUSAGE_CHILDREN).ru_nivcsw - forced
        with open(host, "w") as f:
            f.write(f"{ms} {forced}\n")


def benchmarks(path):
    with open(path) as f:
        return json.load(f)["benchmarks"]


def only(path, pattern):
    found = benchmarks(path)
    if len(found) != 1:
        names = ", ".join(b["name"] for b in found) or "none"
        raise Failure(f"--benchmark_filter={pattern} ran {names}; it must name one benchmark")
    return found[0]


# --- compare ------------------------------------------------------------------------------------


def compare(args, folder):
    """Whether this build's benchmark is faster than the baseline's: REPS pairs whose order
    alternates, then each run's p50 and the median over the pairs of this build's p50 and p99
    against the baseline's. On a shared host the speed of a run follows its neighbours more than
    the build; two runs side by side meet about the same ones, so the ratio within a pair is
    steadier than either figure."""
    if args.case.isdigit():
        name, pattern = f"BM_BattleFrame/{args.case}", f"BM_BattleFrame/{args.case}/"
    else:
        name, pattern = args.case, f"^{args.case}(/|$)"
    for r in range(1, args.reps + 1):
        order = [("ours", OURS), ("baseline", args.baseline)]
        for kind, build in order if r % 2 else order[::-1]:
            run_battle(build, pattern, os.path.join(folder, f"{kind}.{r}.json"), args.core)
    pairs = [tuple(only(os.path.join(folder, f"{kind}.{r}.json"), pattern)
                   for kind in ("ours", "baseline")) for r in range(1, args.reps + 1)]
    # The battle counts microseconds, the drawing milliseconds.
    unit = next(u for u in ("us", "ms") if f"p50_{u}" in pairs[0][0])
    digits = 0 if unit == "us" else 2
    for title, k in (("this build", 0), ("baseline", 1)):
        print(f"{title:10} p50 ({unit}): " +
              " ".join(f"{p[k][f'p50_{unit}']:.{digits}f}" for p in pairs))
    for q in ("p50", "p99"):
        key = f"{q}_{unit}"
        ratio = statistics.median(o[key] / b[key] for o, b in pairs)
        print(f"{name} {q}: this build / baseline, median over {args.reps} pairs: {ratio:.3f}")


# --- scaling ------------------------------------------------------------------------------------


def scaling(args, folder):
    """How the battle frame scales from 2,000 to 10,000 bikes and shots: the median over REPS
    runs of each case's p50 and p99, wall time and the frame's own thread time, and their ratios
    against the goals (10,000 at most 5.5 times 2,000 on both; the 2,000 p99 under 0.6 ms). With
    BASELINE, that build runs right after each run of ours, so that both meet the same machine."""
    for r in range(1, args.reps + 1):
        for kind, build in (("ours", OURS), ("baseline", args.baseline)):
            if build:
                run_battle(build, "BM_BattleFrame/(2000|10000)/",
                           os.path.join(folder, f"{kind}.{r}.json"), args.core)

    def load(kind):
        runs = {}
        for path in sorted(glob.glob(os.path.join(folder, kind + ".*.json"))):
            for b in benchmarks(path):
                runs.setdefault(b["name"].split("/")[1], []).append(b)
        return runs

    def report(title, runs):
        def median(n, key):
            values = [r[key] for r in runs[n] if key in r]
            return statistics.median(values) if values else None

        print(f"{title}: {len(runs['2000'])} runs of each; medians over the runs, in microseconds")
        for clock, prefix in (("wall", ""), ("thread", "cpu_")):
            small = {q: median("2000", prefix + q + "_us") for q in ("p50", "p99")}
            large = {q: median("10000", prefix + q + "_us") for q in ("p50", "p99")}
            if None in small.values() or None in large.values():
                continue
            print(f"  {clock:6}  2000: p50 {small['p50']:6.0f}  p99 {small['p99']:6.0f}   "
                  f"10000: p50 {large['p50']:6.0f}  p99 {large['p99']:6.0f}   "
                  f"ratio p50 {large['p50'] / small['p50']:.2f}  "
                  f"p99 {large['p99'] / small['p99']:.2f}")
        small99 = median("2000", "p99_us")
        worst = max(median("10000", q) / median("2000", q) for q in ("p50_us", "p99_us"))
        print(f"  goals (wall): ratio at most 5.5: {'met' if worst <= 5.5 else 'not met'} "
              f"({worst:.2f}); 2000 p99 under 600 us: {'met' if small99 < 600 else 'not met'} "
              f"({small99:.0f})")

    report("this build", load("ours"))
    if args.baseline:
        report("baseline", load("baseline"))


# --- frames -------------------------------------------------------------------------------------


def frames(args, folder):
    """Whether the slow frames of BM_BattleFrame/N come from the battle or from the machine: RUNS
    runs, keeping every frame's time. For each run: the p50, the p99 and the range of the mean and
    of the median over each 150 frames (a slow stretch moves both; a few slow frames move only the
    mean), what the host took of the run, and for the slowest 1 % how much of their wall time
    their thread was on the core, their page faults and switches, and how a fixed chain of
    arithmetic timed after each ran against its median (it slows only when the core itself does,
    where a frame also slows when others crowd the caches). Then how many of the slowest 2 % the
    runs share: the battle replays exactly, so slow frames that it makes recur at the same places;
    slow frames of a busy machine do not. A smaller case, timed for more frames, also prints the
    p99 of each span of 3,000 frames."""
    for r in range(1, args.runs + 1):
        os.makedirs(os.path.join(folder, str(r)))
        env = dict(os.environ, ROADGUNNER_BENCH_FRAMES=os.path.join(folder, str(r)))
        run_battle(OURS, f"BM_BattleFrame/{args.case}/", os.path.join(folder, f"{r}.json"),
                   args.core, host=os.path.join(folder, f"{r}.host"), env=env)
    slowest = []
    for r in range(1, args.runs + 1):
        (path,) = glob.glob(os.path.join(folder, str(r), "*.txt"))
        # Each line: wall us, thread us, faults, switches, the probe's us.
        with open(path) as f:
            rows = [[float(x) for x in line.split()] for line in f]
        t = [row[0] for row in rows]
        ranked = sorted(t)

        def rank(q):
            return ranked[min(len(t) - 1, int(q * len(t)))]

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
            print(f"       p99 over each span of 3,000 frames: {min(p99s):.0f} to "
                  f"{max(p99s):.0f} us ({', '.join(f'{x:.0f}' for x in p99s)})")
        with open(os.path.join(folder, f"{r}.host")) as f:
            stolen, switched = f.read().split()
        print(f"       the host stole {stolen} ms of the machine's time during the run, and "
              f"switched the run out {switched} times against its will")
        tail = [row for row in rows if row[0] >= rank(0.99)]
        on_core = sum(x[1] for x in tail) / sum(x[0] for x in tail)
        probe = statistics.median(row[4] for row in rows)
        print(f"       slowest 1 %: {statistics.median(x[0] for x in tail) / rank(0.5):.2f} "
              f"times the p50 (median); on the core {100 * on_core:.0f} % of their wall time; "
              f"{sum(x[2] for x in tail):.0f} faults, {sum(x[3] for x in tail):.0f} switches; "
              f"the arithmetic after them {statistics.median(x[4] for x in tail) / probe:.2f} "
              f"times its median ({probe:.1f} us)")
        cut = rank(0.98)
        slowest.append({i for i, x in enumerate(t) if x >= cut})
    shared = set.intersection(*slowest)
    print(f"slowest 2 %: {len(slowest[0])} frames a run, {len(shared)} shared by every run")


# --- phases -------------------------------------------------------------------------------------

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


def phase_counts(folder, n):
    """Samples of timed frames by phase, a timed frame: the cases time different numbers of
    frames at the same sampling rate."""
    counts = collections.Counter()
    stack = []

    def done():
        if any("TimedFrame" in s for s in stack):
            phase = next((name for name, symbol in PHASES if any(symbol in s for s in stack)),
                         "other")
            counts[phase] += 1
        stack.clear()

    for path in glob.glob(os.path.join(folder, f"{n}.*.txt")):
        with open(path, errors="replace") as f:
            for line in f:
                line = line.strip()
                if not line:
                    done()
                else:
                    stack.append(line)
        done()
    timed = sum(b["iterations"] for path in glob.glob(os.path.join(folder, f"{n}.*.json"))
                for b in benchmarks(path))
    if not timed:
        raise Failure(f"BM_BattleFrame/{n} timed no frame; run {OURS} "
                      f"--benchmark_filter=BM_BattleFrame/{n}/ to see why")
    return collections.Counter({k: v / timed for k, v in counts.items()})


def phases(args, folder):
    """Profiles BM_BattleFrame/2000 and /10000 with `perf record` (cpu-clock samples, call stacks
    from the debug frames), REPS times each in turn, puts each sample of a timed frame in the
    phase of the frame it lies in, and prints each phase's share of the frame in both cases, how
    many times its samples a frame grew, and that growth over the whole frame's. The host's load
    moves the whole frame's growth from run to run; a phase's growth over the whole frame's is
    the steadier figure: above 1, the phase grows faster than the frame. Needs perf (Debian:
    linux-perf) and kernel.perf_event_paranoid at most 2."""
    for r in range(1, args.reps + 1):
        for n in (2000, 10000):
            data = os.path.join(folder, f"{n}.{r}.data")
            command = pinned(args.core) + [
                "perf", "record", "-q", "-o", data, "-e", "cpu-clock", "-F", "2500",
                "--call-graph", "dwarf,16384", OURS, f"--benchmark_filter=BM_BattleFrame/{n}/",
                f"--benchmark_out={os.path.join(folder, f'{n}.{r}.json')}"]
            quiet = subprocess.DEVNULL
            if subprocess.run(command, stdout=quiet, stderr=quiet).returncode:
                raise Failure(f"{' '.join(command)} failed; run it to see why")
            with open(os.path.join(folder, f"{n}.{r}.txt"), "w") as out:
                subprocess.run(["perf", "script", "-i", data, "-F", "ip,sym"], stdout=out,
                               stderr=quiet, check=True)
            os.remove(data)
    small, large = phase_counts(folder, 2000), phase_counts(folder, 10000)
    total_s, total_l = sum(small.values()), sum(large.values())
    whole = total_l / total_s
    print(f"samples a timed frame: 2000: {total_s:.2f}, 10000: {total_l:.2f}")
    print(f"{'phase':18} {'2000':>7} {'10000':>7} {'growth':>7} {'/ frame':>8}")
    for name in [p for p, _ in PHASES] + ["other"]:
        s, l = small[name], large[name]
        growth = f"{l / s:7.2f} {l / s / whole:8.2f}" if s else "      -        -"
        print(f"{name:18} {100 * s / total_s:6.1f}% {100 * l / total_l:6.1f}% {growth}")
    print(f"{'whole frame':18} {'':7} {'':7} {whole:7.2f}")


# --- figures ------------------------------------------------------------------------------------

# The figures a table of docs/performance.md gives, in its order; the benchmark library's own
# time where a benchmark keeps no counter of its own.
FIGURES = ["mean_us", "p50_us", "p99_us", "step_mean_us", "step_p99_us", "p50_ms", "p99_ms"]


def figures(args, folder):
    """The median over REPS runs (separate processes, in turn) of each benchmark's figures: the
    library's time a repetition and the counters the tables of docs/performance.md give."""
    build = args.build or OURS
    for r in range(1, args.reps + 1):
        run_battle(build, args.filter, os.path.join(folder, f"{r}.json"), args.core)
    runs = collections.defaultdict(list)
    for r in range(1, args.reps + 1):
        for b in benchmarks(os.path.join(folder, f"{r}.json")):
            runs[b["name"]].append(b)
    if not runs:
        raise Failure(f"--benchmark_filter={args.filter} ran no benchmark of {build}")
    print(f"{build}: medians over {args.reps} runs")
    for name, found in runs.items():
        unit = found[0]["time_unit"]
        shown = [f"time {statistics.median(b['real_time'] for b in found):.4g} {unit}"]
        shown += [f"{key} {statistics.median(b[key] for b in found):.4g}"
                  for key in FIGURES if all(key in b for b in found)]
        print(f"  {name}: " + ", ".join(shown))


# --- frame-times and idle: the game in a window -------------------------------------------------

# When idle measures: from this second of the run, for this many seconds (at 60 fps).
IDLE_FROM = 8
IDLE_SPAN = 10


@contextlib.contextmanager
def game_display():
    """Builds the game and starts a virtual X display (Xvfb, where OpenGL runs on llvmpipe) for
    it; yields the environment the game runs in there: that display, no sound device."""
    # The benchmarks' build, which scripts/bench.sh set up, also makes the game.
    subprocess.run(["cmake", "--build", os.path.dirname(GAME), "--target", "roadgunner", "-j",
                    os.environ.get("JOBS", str(os.cpu_count()))], check=True,
                   stdout=subprocess.DEVNULL)
    display = f":{random.randrange(90, 190)}"
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1080x1920x24"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(1)
        env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy")
        env.pop("SDL_VIDEODRIVER", None)
        yield env
    finally:
        xvfb.terminate()
        xvfb.wait()


def game_failed(command, code, output):
    """The Failure for a game that exited with CODE: its command and the last lines it wrote."""
    tail = "\n  ".join(output.splitlines()[-5:]) or "(nothing)"
    return Failure(f"{' '.join(command)} exited {code}; its last lines:\n  {tail}")


def frame_times(args, folder):
    """Frame times of a real battle in a window, software drawing against OpenGL, under a virtual
    X display (Xvfb, where OpenGL runs on llvmpipe): each path's --stats line (frames, CPU of the
    whole process a frame, fps, frame and draw times)."""
    paths = [("chosen", {}),
             ("software-through-opengl",
              {"SDL_RENDER_DRIVER": "software", "SDL_FRAMEBUFFER_ACCELERATION": "1"}),
             ("opengl", {"SDL_RENDER_DRIVER": "opengl"})]
    with game_display() as display_env:
        for name, extra in paths:
            if args.paths and name not in args.paths.split(","):
                continue
            env = dict(display_env, **extra)
            # The battle, not the advertisement that opens it, unless asked for.
            game = pinned(args.cpus) + [
                GAME, "--battle", "3:1", "--stats", "--seconds", str(args.seconds), "--window",
                args.window, "--ads", args.ads, "--data-dir", os.path.join(folder, name)]
            run = subprocess.run(game, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                 text=True, errors="replace")
            if run.returncode:
                raise game_failed(game, run.returncode, run.stdout)
            lines = [line for line in run.stdout.splitlines()
                     if line.startswith(("video: x11", "stats:"))]
            if not any(line.startswith("stats:") for line in lines):
                raise Failure(f"{' '.join(game)} gave no stats line")
            print(f"{name}: " + " ".join(lines))


def process_ticks(pid):
    # utime + stime, the 14th and 15th figures of /proc/PID/stat (after the command's brackets).
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def peak_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        return next(int(line.split()[1]) for line in f if line.startswith("VmHWM:"))


def idle(args, folder):
    """CPU a frame of the game in a window on a virtual X display (Xvfb), the path it chooses
    there, between its 8th and 18th second at 60 fps: the garage with no one pressing, and the
    battle (Extreme, --ads off); then the window's peak resident memory (VmHWM)."""
    tick = os.sysconf("SC_CLK_TCK")
    with game_display() as env:
        for screen, extra in (("garage", []), ("battle", ["--battle", "3:1"])):
            for window in args.windows.split(","):
                data = os.path.join(folder, f"{screen}-{window}")
                command = pinned(args.cpus) + [
                    GAME, "--ads", "off", "--seconds", str(IDLE_FROM + IDLE_SPAN + 2),
                    "--window", window, "--data-dir", data] + extra
                with open(os.path.join(folder, f"{screen}-{window}.log"), "w+") as log:
                    game = subprocess.Popen(command, env=env, stdout=log,
                                            stderr=subprocess.STDOUT)
                    before = after = peak = None
                    try:
                        time.sleep(IDLE_FROM)
                        # A game that is gone by then gives the figures of no frames.
                        if game.poll() is None:
                            before = process_ticks(game.pid)
                            time.sleep(IDLE_SPAN)
                            if game.poll() is None:
                                after = process_ticks(game.pid)
                                peak = peak_kb(game.pid)
                        code = game.wait()
                    finally:
                        if game.poll() is None:
                            game.kill()
                            game.wait()
                    if code or after is None:
                        log.seek(0)
                        raise game_failed(command, code, log.read())
                print(f"{screen} {window}: CPU "
                      f"{(after - before) * 1000.0 / tick / (IDLE_SPAN * 60):.2f} ms a frame, "
                      f"peak resident {peak / 1024:.1f} MB")


# --- the command line ---------------------------------------------------------------------------


def parse():
    parser = argparse.ArgumentParser(prog="tools/bench.py", description=__doc__.split("\n")[0])
    sub = parser.add_subparsers(dest="command", required=True, metavar="SUBCOMMAND")

    # Each subcommand's line of the module's usage.
    summary = {line.split()[0]: line for line in __doc__.splitlines() if line.startswith("  ")}

    def add(name, run, reps=None, runs=None, baseline=False):
        p = sub.add_parser(name, help=summary[name].split("  ", 2)[-1].strip(),
                           description=run.__doc__)
        p.set_defaults(run=run)
        if run not in (frame_times, idle):
            p.add_argument("--core", type=int, default=env_int("CORE", None),
                           help="run every run on this core alone (CORE)")
        if reps is not None:
            p.add_argument("--reps", type=positive, default=env_int("REPS", reps),
                           help=f"runs of each build or case (REPS, default {reps})")
        if runs is not None:
            p.add_argument("--runs", type=positive, default=env_int("RUNS", runs),
                           help=f"runs (RUNS, default {runs})")
        if baseline:
            p.add_argument("--baseline", default=os.environ.get("BASELINE", ""),
                           help="another build's roadgunner_bench (BASELINE)")
        return p

    p = add("compare", compare, reps=8, baseline=True)
    p.add_argument("case", nargs="?", default="10000",
                   help="N for BM_BattleFrame/N (default 10000), or a benchmark's name, "
                        "such as BM_DrawBattleExtremeWave20")
    add("scaling", scaling, reps=5, baseline=True)
    p = add("frames", frames, runs=2)
    p.add_argument("case", nargs="?", type=positive, default=10000,
                   help="N for BM_BattleFrame/N (default 10000)")
    add("phases", phases, reps=3)
    p = add("figures", figures, reps=3)
    p.add_argument("filter", help="the benchmarks to run, as --benchmark_filter takes them")
    p.add_argument("--build", default="", help=f"the roadgunner_bench to run (default {OURS})")
    p = add("frame-times", frame_times)
    p.add_argument("seconds", nargs="?", type=positive, default=20,
                   help="seconds of battle on each path (default 20)")
    p.add_argument("--window", default="540x960", help="the window's size (default 540x960)")
    p.add_argument("--cpus", default=os.environ.get("CPUS"),
                   help="run the game on these cores alone, as taskset -c takes them (CPUS): "
                        "4 for one core, 4,5 for two")
    p.add_argument("--paths", default="",
                   help="only these paths, comma-separated: chosen, software-through-opengl, "
                        "opengl (default all)")
    p.add_argument("--ads", default="off",
                   help="--ads of the game: off (default) times the battle alone, fill the "
                        "advertisement that opens it")
    p = add("idle", idle)
    p.add_argument("--windows", default="540x960,1080x1920",
                   help="window sizes, comma-separated (default 540x960,1080x1920)")
    p.add_argument("--cpus", default=os.environ.get("CPUS"),
                   help="run the game on these cores alone, as taskset -c takes them (CPUS)")
    return parser.parse_args()


def main():
    try:
        args = parse()
        os.chdir(ROOT)
        if args.command == "compare" and not args.baseline:
            raise Failure("BASELINE must name the other build's roadgunner_bench")
        if getattr(args, "baseline", "") and not os.access(args.baseline, os.X_OK):
            raise Failure(f"BASELINE={args.baseline}: no such benchmark program")
        if args.command == "phases" and not shutil.which("perf"):
            raise Failure("perf is not installed (apt-get install linux-perf)")
        if args.command in ("frame-times", "idle") and not shutil.which("Xvfb"):
            raise Failure("needs Xvfb (apt-get install xvfb)")
        build_benchmarks()
        start = load_average()
        with tempfile.TemporaryDirectory() as folder:
            args.run(args, folder)
        # The figures follow the host's load; a report of them says what it was.
        print(f"load average {start} at the start, {load_average()} at the end")
    except Failure as e:
        sys.exit(f"bench: {e}")
    except subprocess.CalledProcessError as e:
        sys.exit(f"bench: {' '.join(map(str, e.cmd))} failed (exit {e.returncode})")


if __name__ == "__main__":
    main()
