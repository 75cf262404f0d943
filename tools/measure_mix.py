#!/usr/bin/env python3
"""Records what the game's mixer plays during a busy Extreme battle and reports its levels.

SDL's disk audio driver writes the mix, exactly as a sound card would get it (16-bit stereo at
48 kHz), to a file. The battle is made busy with every gun mounted, high power and the music
slider at full, so that bikes die quickly and their explosions pile up.

    python3 tools/measure_mix.py build/release/roadgunner [--seconds 60] [--keep FILE]

Python 3 standard library only. Needs no display and no sound card.
"""
import argparse
import array
import json
import math
import os
import sqlite3
import subprocess
import sys
import tempfile

RATE = 48000
FULL = 32767


def busy_profile(game, data):
    subprocess.run([game, "--headless", "--frames", "2", "--data-dir", data], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    db = sqlite3.connect(os.path.join(data, "profile.db"))
    ints = {"Gun2": 1, "Gun3": 1, "Gun4": 1, "Gun5": 1, "Power": 200, "Health": 300,
            "Armor": 200, "Music": 1, "Effects": 1}
    for key, value in ints.items():
        db.execute("UPDATE profile SET value = ? WHERE key = ?", (value, key))
    for key in ("MusicVolume", "EffectsVolume"):
        db.execute("UPDATE profile SET value = 1.0 WHERE key = ?", (key,))
    db.commit()
    db.close()


def db(x):
    return 20 * math.log10(x) if x > 0 else float("-inf")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("game", help="the roadgunner executable")
    ap.add_argument("--seconds", type=float, default=60.0)
    ap.add_argument("--assets", help="an assets folder other than the game's own")
    ap.add_argument("--keep", help="keep the raw capture here")
    ap.add_argument("--json", action="store_true", help="print the figures as one JSON line")
    args = ap.parse_args()

    with tempfile.TemporaryDirectory() as tmp:
        data = os.path.join(tmp, "data")
        busy_profile(args.game, data)
        raw = args.keep or os.path.join(tmp, "mix.raw")
        trace = os.path.join(tmp, "trace.jsonl")
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="disk",
                   SDL_DISKAUDIOFILE=raw)
        # No advertisement: the interstitial that opens a battle would hold it until closed.
        cmd = [args.game, "--battle", "3:1", "--seconds", str(args.seconds), "--data-dir", data,
               "--trace", trace, "--ads", "off"]
        if args.assets:
            cmd += ["--assets", args.assets]
        subprocess.run(cmd, env=env, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        samples = array.array("h")
        with open(raw, "rb") as f:
            samples.frombytes(f.read())
        if sys.byteorder != "little":
            samples.byteswap()
        kills = 0
        with open(trace) as f:
            for line in f:
                e = json.loads(line)
                if e["event"] == "bike" and e.get("action") == "killed":
                    kills += 1
                if e["event"] == "boss" and e.get("action") == "destroyed":
                    kills += 1

    n = len(samples)
    if n == 0:
        sys.exit("no sound was captured")
    peak = max(max(samples), -min(samples))
    clipped = sum(1 for s in samples if s >= FULL or s <= -FULL)
    rms = math.sqrt(sum(s * s for s in samples) / n)
    window = RATE * 2  # one second of stereo samples
    loudest = 0.0
    for start in range(0, n - window + 1, window):
        part = samples[start:start + window]
        loudest = max(loudest, math.sqrt(sum(s * s for s in part) / window))
    figures = {
        "seconds": round(n / (RATE * 2), 1),
        "explosions": kills,
        "peak_dbfs": round(db(peak / FULL), 1),
        "full_scale_samples": clipped,
        "rms_dbfs": round(db(rms / FULL), 1),
        "loudest_second_rms_dbfs": round(db(loudest / FULL), 1),
    }
    if args.json:
        print(json.dumps(figures))
    else:
        for k, v in figures.items():
            print("%-24s %s" % (k, v))


if __name__ == "__main__":
    main()
