/*
 * Plays parsed lines into Input, with next_ as the one reading position shared by NextFrameSeconds
 * and Apply. Each frame needs NextFrameSeconds first, which steps over a waiting frame line, and
 * then Apply, which stops at the next one and would get no further without that step. The pointer,
 * key and steering state lives in members, so Apply hands Input the whole state even when no line
 * was due.
 */
#include "InputReplay.h"

#include <algorithm>
#include <sstream>

#include "Engine.h"
#include "RectLayout.h"
#include "SceneObject.h"

InputReplay::InputReplay(std::vector<InputFile::Line> lines, std::string fileName)
    : lines_(std::move(lines)), fileName_(std::move(fileName)) {
  // The clock is the run's setting, not input: it is taken out before the frames play.
  for (const InputFile::Line& l : lines_)
    if (l.What == InputFile::Line::Kind::Clock && !startClock_) startClock_ = l.UtcTicks;
  std::erase_if(lines_,
                [](const InputFile::Line& l) { return l.What == InputFile::Line::Kind::Clock; });
  hasFrames_ = std::any_of(lines_.begin(), lines_.end(), [](const InputFile::Line& l) {
    return l.What == InputFile::Line::Kind::Frame;
  });
}

float InputReplay::NextFrameSeconds(float fallback) {
  // When an input line is still waiting in front of the next frame line, the fallback is used and
  // next_ stays put.
  if (next_ < lines_.size() && lines_[next_].What == InputFile::Line::Kind::Frame)
    return lines_[next_++].FrameSeconds;
  return fallback;
}

std::optional<std::string> InputReplay::Apply(Engine& engine, double frameTime) {
  using Kind = InputFile::Line::Kind;
  bool pointerEdge = false, backEdge = false, pauseEdge = false;
  // The release of a press uses up this frame's pointer edge, so a down that is already due waits
  // one more frame.
  if (releasePending_) {
    held_ = false;
    releasePending_ = false;
    pointerEdge = true;
  }
  // Hand-written times meet frame ends that are sums of rounded frame lengths.
  const double slack = 1e-6 * std::max(1.0, frameTime);
  for (; next_ < lines_.size(); ++next_) {
    const InputFile::Line& line = lines_[next_];
    // At a frame end of 0.5 the slack is 1e-6; at 100 it has grown to 1e-4.
    if (line.What == Kind::Frame || line.T > frameTime + slack) break;
    const bool backLine = line.What == Kind::BackDown || line.What == Kind::BackUp;
    const bool pauseLine = line.What == Kind::PauseDown || line.What == Kind::PauseUp;
    // After a down or an up even a move waits: it would shift where the UI sees the edge.
    const bool edgeTaken = backLine    ? backEdge
                           : pauseLine ? pauseEdge
                                       : line.What != Kind::Steer && pointerEdge;
    // Stopping, not skipping, keeps the file order: with a down and an up both at 1.0, the up and
    // all lines after it wait for the next frame.
    if (edgeTaken) break;
    switch (line.What) {
      case Kind::PointerDown:
        held_ = true;
        pointer_ = line.Position;
        pointerEdge = true;
        break;
      case Kind::PointerMove:
        pointer_ = line.Position;
        break;
      case Kind::PointerUp:
        held_ = false;
        if (line.HasPosition) pointer_ = line.Position;
        pointerEdge = true;
        break;
      case Kind::BackDown:
      case Kind::BackUp:
        back_ = line.What == Kind::BackDown;
        backEdge = true;
        break;
      case Kind::PauseDown:
      case Kind::PauseUp:
        pause_ = line.What == Kind::PauseDown;
        pauseEdge = true;
        break;
      case Kind::Steer:
        steer_ = line.Steer;
        break;
      case Kind::Press:
        // Press puts the widget's centre into pointer_. On an error Apply returns before it has
        // set anything on Input.
        if (auto error = Press(engine, line, pointer_)) return error;
        held_ = true;
        releasePending_ = true;
        pointerEdge = true;
        break;
      case Kind::Frame:
      case Kind::Clock:
        break;
    }
  }
  Input& input = engine.GetInput();
  input.SetPointer(held_, pointer_);
  input.SetBack(back_);
  input.SetPauseKey(pause_);
  input.SetSteer(steer_);
  return std::nullopt;
}

bool InputReplay::RecordingOver() const {
  // A press on the last line still needs the frame that releases it.
  return hasFrames_ && next_ == lines_.size() && !releasePending_;
}

std::optional<std::string> InputReplay::Press(Engine& engine, const InputFile::Line& line,
                                              Vector2& at) const {
  std::ostringstream where;
  where << fileName_ << ": line " << line.Number << ": press at " << line.T << " s: ";
  const std::string quoted = "\"" + line.Path + "\"";
  SceneObject* o = engine.GetScenes().FindByPath(line.Path);
  if (!o) return where.str() + "no object " + quoted + " in the loaded scenes";
  if (!o->ActiveInHierarchy()) return where.str() + quoted + " is hidden";
  auto* layout = o->GetComponent<RectLayout>();
  if (!layout) return where.str() + quoted + " has no RectLayout";
  // Written only after all checks have passed, so a failed press leaves the pointer where it was.
  at = layout->ScreenRect().Center();
  return std::nullopt;
}
