/*
 * Writes input lines by comparing Input with the state last written, which the members hold, so an
 * unchanged pointer, key or steering adds no line. Open must succeed first, because WriteClock and
 * Capture return false without a file.
 */
#include "InputRecorder.h"

#include <string>

#include "Input.h"
#include "InputFile.h"

InputRecorder::~InputRecorder() {
  if (file_) std::fclose(file_);
}

bool InputRecorder::Open(const std::filesystem::path& file) {
  std::FILE* f = std::fopen(file.c_str(), "w");
  if (!f) return false;
  if (file_) std::fclose(file_);
  file_ = f;
  return true;
}

bool InputRecorder::WriteClock(int64_t utcTicks) {
  if (!file_) return false;
  InputFile::Line line;
  line.What = InputFile::Line::Kind::Clock;
  line.UtcTicks = utcTicks;
  Write(InputFile::Format(line));
  return true;
}

bool InputRecorder::Capture(const Input& input, double frameTime, float frameSeconds) {
  if (!file_) return false;
  using Kind = InputFile::Line::Kind;
  InputFile::Line line;
  line.T = frameTime;
  line.What = Kind::Frame;
  line.FrameSeconds = frameSeconds;
  // The frame line goes first because a replay takes the length from it, then applies the lines up
  // to the next one.
  Write(InputFile::Format(line));

  const bool held = input.PointerHeld();
  const Vector2 at = input.PointerPosition();
  if (held != held_ || at != pointer_) {
    // A change of held outranks a move: going down while moving from (1, 1) to (2, 2) gives a
    // single down line at (2, 2).
    line.What = held == held_ ? Kind::PointerMove : held ? Kind::PointerDown : Kind::PointerUp;
    line.Position = at;
    line.HasPosition = true;
    Write(InputFile::Format(line));
    held_ = held;
    pointer_ = at;
  }
  if (input.BackKeyHeld() != back_) {
    back_ = input.BackKeyHeld();
    line.What = back_ ? Kind::BackDown : Kind::BackUp;
    Write(InputFile::Format(line));
  }
  if (input.PauseKeyHeld() != pause_) {
    pause_ = input.PauseKeyHeld();
    line.What = pause_ ? Kind::PauseDown : Kind::PauseUp;
    Write(InputFile::Format(line));
  }
  if (input.Steer() != steer_) {
    steer_ = input.Steer();
    line.What = Kind::Steer;
    line.Steer = steer_;
    Write(InputFile::Format(line));
  }
  return std::fflush(file_) == 0 && !std::ferror(file_);
}

void InputRecorder::Write(const std::string& line) {
  std::fputs(line.c_str(), file_);
  std::fputc('\n', file_);
}
