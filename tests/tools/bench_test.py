#!/usr/bin/env python3
"""tools/bench.py's arithmetic on runs it is handed: the benchmarks are replaced by a stand-in
that writes the JSON and frame files a real run writes."""
import argparse
import contextlib
import io
import json
import os
import shutil
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.dont_write_bytecode = True  # no cache folder in the source tree
sys.path.insert(0, os.path.join(ROOT, "tools"))
import bench  # noqa: E402  (found through the path above)


class StandIn:
    """Takes the place of run_battle: records each run and writes what `results` gives for it."""

    def __init__(self, results):
        self.results = results
        self.runs = []

    def __call__(self, build, pattern, out, core, host=None, env=None):
        self.runs.append((build, pattern))
        found = self.results(build, pattern, len(self.runs), env)
        with open(out, "w") as f:
            json.dump({"benchmarks": found}, f)
        if host:
            with open(host, "w") as f:
                f.write("0 3\n")


class BenchTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(dir=os.environ.get("TEST_TMPDIR"))
        self.saved = bench.run_battle

    def tearDown(self):
        bench.run_battle = self.saved
        shutil.rmtree(self.folder)

    def run_command(self, command, **settings):
        args = argparse.Namespace(core=None, **settings)
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            command(args, self.folder)
        return out.getvalue()

    def test_compare_alternates_the_order_and_takes_the_median_of_the_pairs_ratios(self):
        ours = iter([100, 300, 330])
        theirs = iter([200, 200, 300])

        def results(build, pattern, _, __):
            p50 = next(ours if build == bench.OURS else theirs)
            return [{"name": "BM_BattleFrame/2000/iterations:15000/manual_time",
                     "p50_us": p50, "p99_us": 2 * p50}]

        bench.run_battle = stand_in = StandIn(results)
        out = self.run_command(bench.compare, case="2000", reps=3, baseline="other/bench")
        self.assertEqual([build for build, _ in stand_in.runs],
                         [bench.OURS, "other/bench", "other/bench", bench.OURS, bench.OURS,
                          "other/bench"])
        self.assertEqual({pattern for _, pattern in stand_in.runs}, {"BM_BattleFrame/2000/"})
        # The ratios are 0.5, 1.5 and 1.1; the ratio of the medians would be 1.5.
        self.assertIn("BM_BattleFrame/2000 p50: this build / baseline, median over 3 pairs: 1.100",
                      out)
        self.assertIn("this build p50 (us): 100 300 330", out)

    def test_compare_by_name_reads_milliseconds_and_refuses_a_filter_that_runs_two(self):
        draw = {"name": "BM_DrawBattleExtremeWave20/iterations:1800/manual_time",
                "p50_ms": 1.1, "p99_ms": 1.5}
        bench.run_battle = stand_in = StandIn(lambda *_: [draw])
        out = self.run_command(bench.compare, case="BM_DrawBattleExtremeWave20", reps=2,
                               baseline="b")
        self.assertEqual(stand_in.runs[0][1], "^BM_DrawBattleExtremeWave20(/|$)")
        self.assertIn("this build p50 (ms): 1.10 1.10", out)
        self.assertIn("BM_DrawBattleExtremeWave20 p99: this build / baseline, median over 2 "
                      "pairs: 1.000", out)

        bench.run_battle = StandIn(lambda *_: [draw, dict(draw, name="BM_DrawOther")])
        with self.assertRaisesRegex(bench.Failure, "must name one benchmark"):
            self.run_command(bench.compare, case="BM_Draw", reps=1, baseline="b")

    def test_scaling_holds_each_goal_against_the_medians(self):
        # 2,000 p50, 2,000 p99, 10,000 p50, 10,000 p99 -> the verdict's line.
        cases = [
            ((200, 250, 1000, 1300), "ratio at most 5.5: met (5.20); 2000 p99 under 600 us: met "
                                     "(250)"),
            ((200, 250, 1000, 1500), "ratio at most 5.5: not met (6.00)"),
            ((200, 600, 1000, 3000), "2000 p99 under 600 us: not met (600)"),
        ]
        for (p50_s, p99_s, p50_l, p99_l), verdict in cases:
            def results(*_):
                return [{"name": "BM_BattleFrame/2000/x", "p50_us": p50_s, "p99_us": p99_s},
                        {"name": "BM_BattleFrame/10000/x", "p50_us": p50_l, "p99_us": p99_l}]

            bench.run_battle = StandIn(results)
            for f in os.listdir(self.folder):
                os.remove(os.path.join(self.folder, f))
            out = self.run_command(bench.scaling, reps=1, baseline="")
            self.assertIn(verdict, out)

    def test_frames_counts_the_slow_frames_every_run_shares(self):
        # 200 frames a run; the slowest 2 % of each run share two frames.
        slow = {1: (10, 50, 90, 130), 2: (10, 50, 170, 190)}

        def results(build, pattern, run, env):
            folder = env["ROADGUNNER_BENCH_FRAMES"]
            with open(os.path.join(folder, "BM_BattleFrame.txt"), "w") as f:
                for i in range(200):
                    wall = 900.0 if i in slow[run] else 100.0 + i % 7
                    f.write(f"{wall} {wall} 0 0 30\n")
            return [{"name": "BM_BattleFrame/2000/x"}]

        bench.run_battle = StandIn(results)
        out = self.run_command(bench.frames, case=2000, runs=2)
        self.assertIn("slowest 2 %: 4 frames a run, 2 shared by every run", out)
        self.assertIn("switched the run out 3 times", out)

    def test_phases_put_each_timed_sample_in_the_first_phase_its_stack_names(self):
        stacks = [
            ["TriggerSystem::Step", "Engine::StepTriggers", "TimedFrame"],
            ["Engine::StepTriggers()::{lambda(ObjectRef const&, ObjectRef const&)#1}",
             "Engine::StepTriggers", "TimedFrame"],
            ["Engine::StepTriggers", "TimedFrame"],
            ["World::FreeDestroyed", "Engine::Frame", "TimedFrame"],
            ["memcpy", "TimedFrame"],
            # Outside a timed frame: the set-up between frames is not counted.
            ["TriggerSystem::Step", "Engine::StepTriggers", "BM_BattleFrame"],
        ]
        with open(os.path.join(self.folder, "2000.1.txt"), "w") as f:
            f.write("\n\n".join("\n".join(stack) for stack in stacks) + "\n")
        with open(os.path.join(self.folder, "2000.1.json"), "w") as f:
            json.dump({"benchmarks": [{"iterations": 2}]}, f)
        counts = bench.phase_counts(self.folder, 2000)
        self.assertEqual(dict(counts), {"trigger step": 0.5, "contacts": 0.5,
                                        "shapes and pairs": 0.5, "freeing": 0.5, "other": 0.5})

        with open(os.path.join(self.folder, "2000.1.json"), "w") as f:
            json.dump({"benchmarks": [{"iterations": 0}]}, f)
        with self.assertRaisesRegex(bench.Failure, "timed no frame"):
            bench.phase_counts(self.folder, 2000)

    def test_the_window_runs_fail_loudly_when_the_game_fails(self):
        # A stand-in game: a shell script, with no display to start or game to build.
        def game(body):
            path = os.path.join(self.folder, "game")
            with open(path, "w") as f:
                f.write("#!/bin/sh\n" + body + "\n")
            os.chmod(path, 0o755)
            return path

        @contextlib.contextmanager
        def no_display():
            yield dict(os.environ)

        saved = bench.GAME, bench.game_display, bench.IDLE_FROM, bench.IDLE_SPAN
        bench.game_display = no_display
        bench.IDLE_FROM = bench.IDLE_SPAN = 0.3
        frame_times = dict(seconds=1, window="540x960", cpus=None, paths="chosen", ads="off")
        idle = dict(windows="540x960", cpus=None)
        stats = "echo 'stats: 60 frames in 1.0 s, CPU 1.00 ms a frame'"
        cases = [
            (bench.frame_times, frame_times, "echo 'no window: no display'; exit 3",
             "exited 3; its last lines:\n  no window: no display"),
            (bench.frame_times, frame_times, "exit 0", "gave no stats line"),
            (bench.frame_times, frame_times, stats, None),
            (bench.idle, idle, "echo 'no window'; exit 3", "exited 3; its last lines:\n  no window"),
            # Gone before the measurement, though it says it went well.
            (bench.idle, idle, "exit 0", "exited 0"),
            (bench.idle, idle, "sleep 1", None),
        ]
        try:
            for command, settings, body, failure in cases:
                with self.subTest(command=command.__name__, game=body):
                    bench.GAME = game(body)
                    if failure:
                        with self.assertRaises(bench.Failure) as caught:
                            self.run_command(command, **settings)
                        self.assertIn(failure, str(caught.exception))
                    else:
                        out = self.run_command(command, **settings)
                        self.assertIn("stats: 60 frames" if command is bench.frame_times else
                                      "garage 540x960: CPU", out)
        finally:
            bench.GAME, bench.game_display, bench.IDLE_FROM, bench.IDLE_SPAN = saved


if __name__ == "__main__":
    unittest.main()
