#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Input.h"
#include "InputFile.h"

/// Writes an input file (see InputFile) of a run: before each frame, the frame's length, then
/// what changed in the pointer, the back and pause keys and the steering since the frame before.
/// (The mouse's hover only lights buttons, and is not kept.) Replaying the file with
/// the same seed runs the same frames with the same input.
class InputRecorder {
 public:
  InputRecorder() = default;
  ~InputRecorder();
  InputRecorder(const InputRecorder&) = delete;
  InputRecorder& operator=(const InputRecorder&) = delete;

  /// Starts writing to `file` (truncated); false when it cannot be opened.
  bool Open(const std::filesystem::path& file);
  /// The device clock at the start, so that a replay reads the same time (the reward timer's
  /// stamps, the daily draw).
  bool WriteClock(int64_t utcTicks);
  /// The coming frame, which ends at `frameTime`, and the input it will see. Each frame's lines
  /// reach the disk before it runs, so a crash keeps the input that led to it. False once a
  /// write has failed (a full disk).
  bool Capture(const Input& input, double frameTime, float frameSeconds);
  /// The lines that take the input from `seen` to `now` at time `t` (frame lines excluded);
  /// `seen` becomes `now`.
  static void Changes(Input::State& seen, const Input& now, double t,
                      std::vector<InputFile::Line>& out);

 private:
  void Write(const std::string& line);

  std::FILE* file_ = nullptr;
  Input::State seen_;
};
