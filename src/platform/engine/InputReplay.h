#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Input.h"
#include "InputFile.h"
#include "Vector2.h"

class Engine;

/// Plays an input file into the engine's Input before each frame, through the same calls the
/// window makes; what it plays replaces what the window reported.
///
/// Per frame: a frame line that comes next gives the frame's length; then the lines whose time
/// has come (within a millionth) are applied in file order up to the next frame line. The pointer
/// changes between held and free at most once a frame (each key likewise), so a down and an up
/// never fall into one frame and the UI sees the click; a press takes two frames.
class InputReplay {
 public:
  InputReplay(std::vector<InputFile::Line> lines, std::string fileName);

  /// Plays on from the input as it stood (a run picked up part way), not from nothing held.
  void StartFrom(const Input::State& state) {
    held_ = state.PointerHeld;
    pointer_ = state.Pointer;
    back_ = state.BackHeld;
    pause_ = state.PauseHeld;
    steer_ = state.Steer;
  }
  /// The length of the coming frame: the file's, when a frame line comes next, else `fallback`.
  float NextFrameSeconds(float fallback);
  /// Feeds the lines due in the coming frame, which ends at `frameTime`. A press whose path
  /// names no shown widget with a rect returns the message (file, line, path, time).
  std::optional<std::string> Apply(Engine& engine, double frameTime);
  /// True once a file that holds frame lines has been played to its end: the recorded run is
  /// over.
  bool RecordingOver() const;
  /// The device clock the recording began at, if the file says.
  std::optional<int64_t> StartClock() const { return startClock_; }

 private:
  std::optional<std::string> Press(Engine& engine, const InputFile::Line& line, Vector2& at) const;

  std::vector<InputFile::Line> lines_;
  std::string fileName_;
  size_t next_ = 0;
  bool hasFrames_ = false;
  std::optional<int64_t> startClock_;
  bool held_ = false;
  bool back_ = false;
  bool pause_ = false;
  Vector2 steer_;
  bool releasePending_ = false;
  Vector2 pointer_;
};
