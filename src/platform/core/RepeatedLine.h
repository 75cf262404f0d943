#pragma once

#include <cstdint>
#include <string>

class Log;

/// A log line that may come every frame: written the first time it comes, then counted, and its
/// count written once the repeats stop or at Finish. A flood of one line becomes two.
class RepeatedLine {
 public:
  explicit RepeatedLine(std::string text, bool error = true);

  void Hit(Log& log);
  /// Once a frame, after the frame's hits: a run of repeats that has stopped is summed up.
  void EndFrame(Log& log);
  /// Sums up what is pending and starts over, as for a new battle.
  void Finish(Log& log);

 private:
  std::string text_;
  bool error_;
  bool written_ = false;
  bool hitThisFrame_ = false;
  int64_t pending_ = 0;
};
