// The stats readout's figures: nearest-rank percentiles of frame and draw times, frames a
// second, and the one-second window.
#include <gtest/gtest.h>
#include <malloc.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ROADGUNNER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ROADGUNNER_ASAN 1
#endif
#if ROADGUNNER_ASAN
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "FrameStats.h"

namespace {

// Frames of the given lengths back to back from t = 100 s, each drawing a tenth of its time.
FrameStats Played(const std::vector<double>& frames, bool whole) {
  FrameStats s;
  if (whole) s.KeepWholeRun();
  double t = 100.0;
  for (double f : frames) {
    s.FrameStarted(t);
    s.AddDrawTime(f * 0.1);
    t += f;
  }
  s.Finish(t);
  return s;
}

}  // namespace

TEST(FrameStatsTest, FiguresOfTheLastSecondAndTheWholeRun) {
  std::vector<double> steady(60, 1.0 / 60.0);
  std::vector<double> hitch = steady;
  hitch[30] = 0.09;  // one long frame: the second now holds only 56 frames
  // 40 frames of 30 ms, then 45 of 20 ms: the last second holds the 45 and 4 of the 40.
  std::vector<double> slowThenFast(40, 0.03);
  slowThenFast.insert(slowThenFast.end(), 45, 0.02);

  struct Case {
    const char* Name;
    std::vector<double> Frames;
    bool Whole;
    int64_t Count;
    double Fps, P50, P99, DrawP99;
  };
  for (const Case& c : {
           Case{"steady", steady, false, 60, 60.0, 1 / 60.0, 1 / 60.0, 1 / 600.0},
           Case{"hitch", hitch, false, 56, 56 / (55 / 60.0 + 0.09), 1 / 60.0, 0.09, 0.009},
           Case{"window", slowThenFast, false, 49, 49 / 1.02, 0.02, 0.03, 0.003},
           Case{"whole run", slowThenFast, true, 85, 85 / 2.1, 0.02, 0.03, 0.003},
       }) {
    SCOPED_TRACE(c.Name);
    FrameStats s = Played(c.Frames, c.Whole);
    FrameStats::Figures f = c.Whole ? s.WholeRun() : s.LastSecond();
    EXPECT_EQ(f.Frames, c.Count);
    EXPECT_NEAR(f.Fps, c.Fps, 0.01);
    EXPECT_NEAR(f.FrameP50, c.P50, 1e-6);
    EXPECT_NEAR(f.FrameP99, c.P99, 1e-6);
    EXPECT_NEAR(f.DrawP99, c.DrawP99, 1e-6);
  }
}

TEST(FrameStatsTest, NoFramesNoFiguresAndTheTextReadsWell) {
  FrameStats none;
  EXPECT_EQ(none.LastSecond().Frames, 0);
  EXPECT_EQ(none.WholeRun().Fps, 0.0);
  EXPECT_EQ(Played({0.1, 0.1}, false).WholeRun().Frames, 0);  // not kept unless asked

  FrameStats::Figures f;
  f.Fps = 59.6;
  f.FrameP50 = 0.0167;
  f.FrameP99 = 0.0213;
  f.DrawP50 = 0.0042;
  f.DrawP99 = 0.0051;
  EXPECT_EQ(FrameStats::Describe(f, false),
            "fps 60  frame p50 16.7 ms p99 21.3 ms  draw p50 4.20 ms p99 5.10 ms");
  EXPECT_EQ(FrameStats::Describe(f, true),
            "fps 60\nframe p50 16.7 ms p99 21.3 ms\ndraw p50 4.20 ms p99 5.10 ms");
}

namespace {
// Bytes the heap holds for the program (a sanitizer's quarantine of freed blocks not counted).
size_t LiveBytes() {
#if ROADGUNNER_ASAN
  return __sanitizer_get_current_allocated_bytes();
#elif defined(__EMSCRIPTEN__)
  return static_cast<size_t>(mallinfo().uordblks);  // the browser's C library has no mallinfo2
#else
  return mallinfo2().uordblks;
#endif
}
}  // namespace

// A campaign of hundreds of battles is tens of millions of frames: the whole run's figures may
// not cost memory per frame, and stay within their bins' width of the exact ones.
TEST(FrameStatsTest, AWholeRunTakesFixedMemoryAndKeepsItsPercentiles) {
  FrameStats s;
  s.KeepWholeRun();
  const size_t before = LiveBytes();
  double t = 0.0;
  constexpr int64_t kFrames = 10'000'000;
  for (int64_t i = 0; i < kFrames; ++i) {
    s.FrameStarted(t);
    // 98% of frames near 16 ms, 2% of 40 to 50 ms hitches.
    const double f = i % 50 == 7 ? 0.040 + 0.010 * static_cast<double>(i % 11) / 10.0
                                 : 0.0160 + 0.0004 * static_cast<double>(i % 13) / 12.0;
    s.AddDrawTime(f / 4);
    t += f;
  }
  s.Finish(t);
  EXPECT_LT(LiveBytes() - before, size_t{1} << 20);
  const FrameStats::Figures f = s.WholeRun();
  EXPECT_EQ(f.Frames, kFrames);
  EXPECT_NEAR(f.Seconds, t, 1e-3 * t);
  EXPECT_NEAR(f.FrameP50, 0.0162, 0.0002);
  EXPECT_NEAR(f.FrameP99, 0.045, 0.001);
  EXPECT_NEAR(f.DrawP50, 0.0162 / 4, 0.0002);
}
