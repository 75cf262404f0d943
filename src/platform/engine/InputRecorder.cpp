/*
 * Writes a run's input as InputFile lines to a C file that it owns. Capture puts out the frame's
 * length, lets Changes compare seen_ with the current input, writes the differences and flushes.
 * Until Open has succeeded, WriteClock and Capture write nothing and return false.
 */
#include "InputRecorder.h"

#include <string>

#include "Input.h"
#include "InputFile.h"

InputRecorder::~InputRecorder() {
  if (file_) std::fclose(file_);
}

// The new file is opened before the old one is closed, so a failed Open leaves a running recording
// as it was.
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
  Write(InputFile::Format(line));

  std::vector<InputFile::Line> changes;
  Changes(seen_, input, frameTime, changes);
  for (const InputFile::Line& change : changes) Write(InputFile::Format(change));
  // The stream's error flag stays set, so this also reports a write that failed earlier, such as
  // WriteClock's.
  return std::fflush(file_) == 0 && !std::ferror(file_);
}

void InputRecorder::Changes(Input::State& seen, const Input& now, double t,
                            std::vector<InputFile::Line>& out) {
  using Kind = InputFile::Line::Kind;
  InputFile::Line line;
  line.T = t;
  const bool held = now.PointerHeld();
  const Vector2 at = now.PointerPosition();
  // One line covers a press and a move together: free at (0,0), then held at (5,5), gives a single
  // PointerDown at (5,5). Only an unchanged hold makes a PointerMove.
  if (held != seen.PointerHeld || at != seen.Pointer) {
    line.What = held == seen.PointerHeld ? Kind::PointerMove
                : held                   ? Kind::PointerDown
                                         : Kind::PointerUp;
    line.Position = at;
    line.HasPosition = true;
    out.push_back(line);
    seen.PointerHeld = held;
    seen.Pointer = at;
  }
  if (now.BackKeyHeld() != seen.BackHeld) {
    seen.BackHeld = now.BackKeyHeld();
    line.What = seen.BackHeld ? Kind::BackDown : Kind::BackUp;
    out.push_back(line);
  }
  if (now.PauseKeyHeld() != seen.PauseHeld) {
    seen.PauseHeld = now.PauseKeyHeld();
    line.What = seen.PauseHeld ? Kind::PauseDown : Kind::PauseUp;
    out.push_back(line);
  }
  if (now.Steer() != seen.Steer) {
    seen.Steer = now.Steer();
    line.What = Kind::Steer;
    line.Steer = seen.Steer;
    out.push_back(line);
  }
}

void InputRecorder::Write(const std::string& line) {
  std::fputs(line.c_str(), file_);
  std::fputc('\n', file_);
}
