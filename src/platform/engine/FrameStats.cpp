/*
 * Turns frame start times and drawing times into frame rates and percentiles. Each FrameStarted
 * closes the previous frame and stores its length, together with the draw time gathered since
 * then, in a one-second window and, after KeepWholeRun, in log-scale bins. LastSecond selects
 * exact percentiles from the window, while WholeRun reads approximate ones from the bins. Describe
 * formats either result as text.
 */
#include "FrameStats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
// Nearest rank: the smallest sample with at least `q` of the samples at or below it.
double Percentile(std::vector<float> v, double q) {
  if (v.empty()) return 0.0;
  // Ten samples at q 0.99 give ceil(9.9) = 10, so index 9, the largest. The clamp keeps a rank of
  // 0 from wrapping below zero.
  const auto rank = static_cast<size_t>(std::ceil(q * static_cast<double>(v.size())));
  const size_t k = std::clamp<size_t>(rank, 1, v.size()) - 1;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
  return v[k];
}

// From 0.1 us to 1000 s in steps of 0.5%: 4,618 bins.
constexpr double kSmallest = 1e-7;
constexpr double kStep = 1.005;
// The extra bin at the end collects everything too long for the scale.
const size_t kBinCount =
    static_cast<size_t>(std::ceil(std::log(1e3 / kSmallest) / std::log(kStep))) + 1;

std::string Milliseconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, seconds < 0.01 ? "%.2f ms" : "%.1f ms", seconds * 1000.0);
  return text;
}
}  // namespace

void FrameStats::Bins::Add(float seconds) {
  if (counts_.empty()) {
    counts_.assign(kBinCount, 0);
    smallest_.assign(kBinCount, 0.0f);
  }
  const double v = static_cast<double>(seconds);
  // 16.7 ms is about 2411.2 steps above kSmallest, so it lands in bin 2411. Zero skips the
  // logarithm and goes to bin 0.
  const double at = v > kSmallest ? std::log(v / kSmallest) / std::log(kStep) : 0.0;
  const size_t bin = std::min(kBinCount - 1, static_cast<size_t>(std::max(0.0, at)));
  // The count is tested first because smallest_ starts at zero, which no real time would undercut.
  if (counts_[bin] == 0 || seconds < smallest_[bin]) smallest_[bin] = seconds;
  ++counts_[bin];
  ++count_;
  sum_ += v;
}

double FrameStats::Bins::Percentile(double q) const {
  if (count_ == 0) return 0.0;
  const auto rank = std::clamp<int64_t>(
      static_cast<int64_t>(std::ceil(q * static_cast<double>(count_))), 1, count_);
  int64_t seen = 0;
  for (size_t i = 0; i < counts_.size(); ++i) {
    seen += counts_[i];
    if (seen >= rank) return smallest_[i];
  }
  return smallest_.back();
}

void FrameStats::KeepWholeRun() { keepWholeRun_ = true; }

void FrameStats::FrameStarted(double now) {
  // The first call has no earlier start to measure from, so it records no sample.
  if (started_) {
    const auto frame = static_cast<float>(std::max(0.0, now - lastStart_));
    const auto draw = static_cast<float>(pendingDraw_);
    // Samples are dropped by when they ended, so a frame longer than a second still shows.
    recent_.push_back({now, frame, draw});
    while (!recent_.empty() && recent_.front().End <= now - 1.0) recent_.pop_front();
    if (keepWholeRun_) {
      allFrames_.Add(frame);
      allDraws_.Add(draw);
    }
  }
  started_ = true;
  lastStart_ = now;
  pendingDraw_ = 0.0;
}

FrameStats::Figures FrameStats::Summarise(const std::vector<float>& frames,
                                          const std::vector<float>& draws) {
  Figures f;
  f.Frames = static_cast<int64_t>(frames.size());
  for (float s : frames) f.Seconds += s;
  // Divides by the summed frame times, not by a fixed second: 30 frames totalling 0.5 s give 60.
  f.Fps = f.Seconds > 0.0 ? static_cast<double>(f.Frames) / f.Seconds : 0.0;
  f.FrameP50 = Percentile(frames, 0.50);
  f.FrameP99 = Percentile(frames, 0.99);
  f.DrawP50 = Percentile(draws, 0.50);
  f.DrawP99 = Percentile(draws, 0.99);
  return f;
}

FrameStats::Figures FrameStats::LastSecond() const {
  std::vector<float> frames, draws;
  frames.reserve(recent_.size());
  draws.reserve(recent_.size());
  for (const Sample& s : recent_) {
    frames.push_back(s.Frame);
    draws.push_back(s.Draw);
  }
  return Summarise(frames, draws);
}

FrameStats::Figures FrameStats::WholeRun() const {
  Figures f;
  f.Frames = allFrames_.Count();
  f.Seconds = allFrames_.Sum();
  f.Fps = f.Seconds > 0.0 ? static_cast<double>(f.Frames) / f.Seconds : 0.0;
  f.FrameP50 = allFrames_.Percentile(0.50);
  f.FrameP99 = allFrames_.Percentile(0.99);
  f.DrawP50 = allDraws_.Percentile(0.50);
  f.DrawP99 = allDraws_.Percentile(0.99);
  return f;
}

std::string FrameStats::Describe(const Figures& f, bool lines) {
  char fps[32];
  std::snprintf(fps, sizeof fps, "fps %.0f", f.Fps);
  const std::string gap = lines ? "\n" : "  ";
  return fps + gap + "frame p50 " + Milliseconds(f.FrameP50) + " p99 " + Milliseconds(f.FrameP99) +
         gap + "draw p50 " + Milliseconds(f.DrawP50) + " p99 " + Milliseconds(f.DrawP99);
}
