#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

/// Frame-time figures for the stats readout: frames a second, the spread of frame times (from
/// one frame's start to the next's, what the player sees) and the time spent drawing, over the
/// last second and, when kept, over the whole run. Times are seconds on a steady clock.
class FrameStats {
 public:
  struct Figures {
    int64_t Frames = 0;
    double Seconds = 0.0;
    double Fps = 0.0;
    double FrameP50 = 0.0;
    double FrameP99 = 0.0;
    double DrawP50 = 0.0;
    double DrawP99 = 0.0;
  };

  /// Counts every frame from now on for WholeRun, in a fixed amount of memory however long the
  /// run: percentiles come from bins 0.5% wide, each giving its smallest sample.
  void KeepWholeRun();

  /// A frame starts at `now`; this ends the one before it.
  void FrameStarted(double now);
  /// Drawing time of the frame under way.
  void AddDrawTime(double seconds) { pendingDraw_ += seconds; }
  /// Ends the last frame at `now` (the run is over).
  void Finish(double now) { FrameStarted(now); }

  Figures LastSecond() const;
  /// Empty unless KeepWholeRun came first.
  Figures WholeRun() const;

  /// "fps 60  frame p50 16.7 ms p99 18.0 ms  draw p50 2.1 ms p99 2.4 ms"; `lines` puts the three
  /// parts on lines of their own.
  static std::string Describe(const Figures& figures, bool lines);

 private:
  struct Sample {
    double End;
    float Frame;
    float Draw;
  };
  // Frame times of a whole run, binned on a log scale.
  class Bins {
   public:
    void Add(float seconds);
    int64_t Count() const { return count_; }
    double Sum() const { return sum_; }
    double Percentile(double q) const;

   private:
    std::vector<int64_t> counts_;
    std::vector<float> smallest_;
    int64_t count_ = 0;
    double sum_ = 0.0;
  };
  static Figures Summarise(const std::vector<float>& frames, const std::vector<float>& draws);

  bool keepWholeRun_ = false;
  bool started_ = false;
  double lastStart_ = 0.0;
  double pendingDraw_ = 0.0;
  std::deque<Sample> recent_;
  Bins allFrames_;
  Bins allDraws_;
};
