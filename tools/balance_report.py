#!/usr/bin/env python3
"""Writes the balance report from the bot's campaigns (see scripts/balance.sh).

usage: balance_report.py OUT_DIR REPORT.md PLOT.svg CAP EXTREME_BATTLES SOAK_DIRS_GLOB
"""
import glob
import json
import os
import re
import statistics
import subprocess
import sys

MODES = ["Easy", "Medium", "Hard", "Extreme"]


def summary(path):
    if not os.path.exists(path):
        return None
    with open(path) as f:
        for line in f:
            event = json.loads(line)
            if event.get("event") == "summary":
                return event
    return None


def wall(path):
    start, end = open(path).read().split()
    return float(end) - float(start)


def spread(values):
    if not values:
        return "-"
    med = statistics.median(values)
    med = int(med) if med == int(med) else med
    lo, hi = min(values), max(values)
    return f"{med} ({lo}-{hi})" if lo != hi else f"{med}"


def soak_ok(d):
    s = summary(os.path.join(d, "soak.jsonl"))
    if not s:
        return False
    err = open(os.path.join(d, "soak.err")).read()
    return (s["battleSeconds"] >= 100000 and s["failedChecks"] == 0 and
            not re.search(r"runtime error|ERROR: AddressSanitizer", err))


def main():
    out, report, plot, cap, extreme_battles, soak_glob = sys.argv[1:7]
    soak_dirs = sorted(d for d in glob.glob(soak_glob) if summary(os.path.join(d, "soak.jsonl")))
    cap = int(cap)
    seeds = []
    for d in sorted(glob.glob(os.path.join(out, "seed*")), key=lambda p: int(p.split("seed")[-1])):
        seed = int(d.split("seed")[-1])
        c = summary(os.path.join(d, "campaign.jsonl"))
        if c is None:
            sys.exit(f"balance: seed {seed} left no summary (see {d}/campaign.err)")
        code = int(open(os.path.join(d, "campaign.code")).read())
        seeds.append({"seed": seed, "campaign": c, "extreme": summary(os.path.join(d, "extreme.jsonl")),
                      "wall": wall(os.path.join(d, "campaign.wall")), "code": code})
    n = len(seeds)

    # Levels: the battle of the campaign that first won each, and the tries at it.
    # Levels open in order, so the profile's count of won levels after each battle tells when
    # each was first won.
    rows = []
    for mode in range(3):
        for level in range(1, 11):
            k = mode * 10 + level
            first, tries, battles, wins = [], [], 0, 0
            for s in seeds:
                at = next((i for i, won in enumerate(s["campaign"]["progress"], 1) if won >= k), 0)
                if at:
                    first.append(at)
                for l in s["campaign"]["levels"]:
                    if l["mode"] == mode and l["level"] == level:
                        battles += l["battles"]
                        wins += l["victories"]
                        if l["firstWin"]:
                            tries.append(l["triesToWin"])
            rows.append((f"{MODES[mode]} {level}", len(first), spread(first), spread(tries),
                         f"{100 * wins / battles:.0f}%" if battles else "-"))

    per_mode = []
    for mode in range(4):
        rates = []
        total_b = total_v = 0
        for s in seeds:
            runs = [s["campaign"]] + ([s["extreme"]] if s["extreme"] else [])
            b = sum(l["battles"] for r in runs for l in r["levels"] if l["mode"] == mode)
            v = sum(l["victories"] for r in runs for l in r["levels"] if l["mode"] == mode)
            total_b += b
            total_v += v
            if b:
                rates.append(round(100 * v / b))
        per_mode.append((MODES[mode], total_b, total_v,
                         f"{100 * total_v / total_b:.0f}%" if total_b else "-", spread(rates)))

    opened = [s["campaign"]["extremeOpenedAt"] for s in seeds if s["campaign"]["extremeOpenedAt"] > 0]
    waves = [s["extreme"]["extremeWave"] for s in seeds if s["extreme"]]
    scores = [s["extreme"]["extremeScore"] for s in seeds if s["extreme"]]
    easy1_first = sum(1 for s in seeds for l in s["campaign"]["levels"]
                      if l["mode"] == 0 and l["level"] == 1 and l["firstWin"] == 1)
    battle_seconds = sum(s["campaign"]["battleSeconds"] + (s["extreme"]["battleSeconds"] if s["extreme"] else 0)
                         for s in seeds)
    failed = sum(s["campaign"]["failedChecks"] + (s["extreme"]["failedChecks"] if s["extreme"] else 0)
                 for s in seeds)
    bad_codes = [s["seed"] for s in seeds if s["code"] != 0]

    speeds = []
    for fps in (60, 20):
        d = os.path.join(out, f"speed{fps}")
        err = open(os.path.join(d, "run.err")).read()
        m = re.search(r"autoplay summary: (\d+) battles", err)
        battles = int(m.group(1)) if m else 0
        m = re.search(r"simulated ([\d.]+) s \(in battle ([\d.]+) s\), (\d+) frames", err)
        sim, frames = (float(m.group(1)), int(m.group(3))) if m else (0.0, 0)
        speeds.append((fps, battles, sim, frames, wall(os.path.join(d, "wall"))))

    # The plot: won levels against battles played, a line a seed.
    data = os.path.join(out, "progress.dat")
    with open(data, "w") as f:
        for s in seeds:
            f.write(f"# seed {s['seed']}\n0 0\n")
            for i, won in enumerate(s["campaign"]["progress"], 1):
                f.write(f"{i} {won}\n")
            f.write("\n\n")
    lines = ", ".join(f"'{data}' index {i} with lines lw 1.5 title 'seed {s['seed']}'"
                      for i, s in enumerate(seeds))
    script = f"""set terminal svg size 900,520 dynamic font 'DejaVu Sans,12'
set output '{plot}'
set title 'Levels won against battles played (fresh profile, the bot)'
set xlabel 'battles played'
set ylabel 'levels won (Extreme opens at 30)'
set yrange [0:31]
set ytics 0,5,30
set grid
set key outside right
set arrow from graph 0, first 30 to graph 1, first 30 nohead dt 2
plot {lines}
"""
    subprocess.run(["gnuplot"], input=script, text=True, check=True)

    def yes(ok):
        return "met" if ok else "**not met**"

    all_open = len(opened) == n
    md = []
    md.append("# Balance: the bot's campaigns\n")
    md.append("Made by `scripts/balance.sh` (release build, headless, 60 frames a second): for each "
              f"of {n} seeds, `roadgunner --headless --autoplay --until extreme --battles {cap} --seed S` "
              f"from a fresh profile, then, where Extreme opened, `--battles {extreme_battles}` more "
              "on the same profile (all Extreme). The bot is `src/bot` (see docs/architecture.md, "
              "The player bot); it plays through the input layer only and draws no random numbers, "
              "so each seed replays exactly. Rerun the script to refresh every number here.\n")
    md.append("## Goals\n")
    md.append("| goal | measured | |")
    md.append("|---|---|---|")
    md.append(f"| wins Easy 1 from a fresh profile in at least 9 of 10 seeds | won at the first try on "
              f"{easy1_first} of {n} seeds | {yes(easy1_first >= 0.9 * n)} |")
    md.append(f"| opens Extreme from a fresh profile on every seed | opened on {len(opened)} of {n} "
              f"seeds within {cap} battles" + (f", after {spread(opened)} battles" if opened else "") +
              f" | {yes(all_open)} |")
    for fps, battles, sim, frames, secs in speeds:
        md.append(f"| 100 battles headless in under a minute (`--fps {fps}`) | {battles} battles "
                  f"({sim:.0f} simulated s, {frames} frames) in {secs:.1f} s of wall time on this "
                  f"machine, shared with other work | {yes(battles == 100 and secs < 60)} |")
    md.append(f"| rising values never go back | {failed} failed checks over {battle_seconds:.0f} "
              f"simulated battle seconds (release build; the sanitizer run is below) | "
              f"{yes(failed == 0 and not bad_codes)} |")
    md.append(f"| 100,000 simulated battle seconds with no sanitizer report | see Under the sanitizers "
              f"| {yes(any(soak_ok(d) for d in soak_dirs))} |")
    md.append("")
    md.append("## Levels\n")
    md.append("First won after battle: the battle of the campaign after which the profile first "
              "had the level won. Tries: battles at that level up to and including the first one "
              "the bot counted as won. Median (range) over the seeds that won it.\n")
    md.append("| level | seeds that won it | first won after battle | tries | win rate |")
    md.append("|---|---|---|---|---|")
    for r in rows:
        md.append(f"| {r[0]} | {r[1]} of {n} | {r[2]} | {r[3]} | {r[4]} |")
    md.append("")
    md.append("## Modes\n")
    md.append("| mode | battles | victories | win rate | by seed, median (range) |")
    md.append("|---|---|---|---|---|")
    for r in per_mode:
        md.append(f"| {r[0]} | {r[1]} | {r[2]} | {r[3]} | {r[4]} |")
    md.append("")
    md.append("## Extreme\n")
    if waves:
        md.append(f"Over {extreme_battles} Extreme battles a seed: highest wave {spread(waves)}, best score "
                  f"{spread(scores)} (median (range) over {len(waves)} seeds).\n")
    else:
        md.append("No seed opened Extreme within the cap, so no Extreme battle was played.\n")
    md.append("## Under the sanitizers\n")
    for soak_dir in soak_dirs:
        soak = summary(os.path.join(soak_dir, "soak.jsonl"))
        err = open(os.path.join(soak_dir, "soak.err")).read()
        reports = len(re.findall(r"runtime error|ERROR: AddressSanitizer|ERROR: LeakSanitizer", err))
        code = int(open(os.path.join(soak_dir, "soak.code")).read())
        commit = open(os.path.join(soak_dir, "soak.commit")).read().strip()
        hours = wall(os.path.join(soak_dir, "soak.wall")) / 3600
        md.append(f"`SOAK_DIR={soak_dir} SOAK={soak['seconds']:.0f} CAMPAIGNS=0 scripts/balance.sh` "
                  "played one campaign (seed 11) in the sanitizer build of `scripts/test.sh`, made "
                  f"from commit {commit}: {soak['battles']} battles, "
                  f"{soak['battleSeconds']:.0f} simulated battle seconds, {reports} sanitizer "
                  f"reports, {soak['failedChecks']} failed checks (the profile's rising values "
                  f"checked every frame), exit code {code}; {hours:.1f} hours of wall time.\n")
    if not soak_dirs:
        md.append("Not run yet (`SOAK=SECONDS scripts/balance.sh` runs it).\n")
    md.append("## How the bot plays\n")
    md.append("In a battle the bot holds one finger down and moves it where the car should go: "
              "every 0.05 s it weighs 125 finger points over the whole width of the screen and "
              "the lower field (a finger beyond the car's area drives the car to its edge "
              "faster) by what the next 1.44 s would bring, checked at 18 moments, finer at "
              "first: enemy shots by their kind (weavers as the band they sweep, splitters as "
              "their halves and the halves' halves, growers at full size), bikes that would "
              "ram, how much of its volley would reach the lowest bike that can be hurt (the "
              "outer front shots reach a bike from beside its own line of fire), and pick-ups "
              "falling its way, gems above coins and health for a hurt car.\n")
    md.append("In the garage it buys stat points with coins and spends them in steps: speed to "
              "15, armour to 25 (with a strike's armour boost that divides every hit by 3 "
              "instead of 2), health to 50, then speed, armour and power to 50. Gems go to the "
              "two front guns first. A try at the first level not "
              "won yet, once it holds 40 gems, is a strike: all four boosts at the top level "
              "(10 gems each, each worth fifty stat points for that battle). After two tries at "
              "that level lost without boosts it replays won levels until the gems are there, "
              "the one that earned most a battle (each candidate of the mode once first): a "
              "lost battle keeps its pick-ups, so a level it survives long pays best.\n")
    stalled = [s for s in seeds if s["campaign"]["extremeOpenedAt"] <= 0]
    if stalled:
        md.append("## Where it stalls\n")
        md.append("| seed | highest level won | battles at the next level | won there |")
        md.append("|---|---|---|---|")
        for s in stalled:
            c = s["campaign"]
            won = c["progress"][-1] if c["progress"] else 0
            nxt = (won // 10, won % 10 + 1)
            at = next((l for l in c["levels"] if (l["mode"], l["level"]) == nxt), None)
            name = f"{MODES[(won - 1) // 10]} {(won - 1) % 10 + 1}" if won else "none"
            md.append(f"| {s['seed']} | {name} | {at['battles'] if at else 0} | "
                      f"{at['victories'] if at else 0} |")
        md.append("")
        md.append("The game's numbers are as specified; this report measures them and does not "
                  "tune them.\n")
    md.append("## Progress\n")
    md.append("![levels won against battles played](balance.svg)\n")
    md.append("| seed | battles | victories | Extreme opened after | wall time |")
    md.append("|---|---|---|---|---|")
    for s in seeds:
        c = s["campaign"]
        at = c["extremeOpenedAt"]
        md.append(f"| {s['seed']} | {c['battles']} | {c['victories']} | "
                  f"{at if at > 0 else 'not within ' + str(cap)} | {s['wall']:.0f} s |")
    md.append("")
    jobs = os.environ.get("BALANCE_JOBS", "?")
    game = os.environ.get("BALANCE_GAME", "")
    game = f"GAME={game} " if game else ""
    md.append("## This run\n")
    md.append(f"`{game}CAP={cap} EXTREME={extreme_battles} JOBS={jobs} scripts/balance.sh`: {jobs} "
              "campaigns at a time, on a machine shared with other work, so the wall times of "
              "the campaigns are longer than the speed run's, which ran alone.\n")
    with open(report, "w") as f:
        f.write("\n".join(md) + "\n")


if __name__ == "__main__":
    main()
