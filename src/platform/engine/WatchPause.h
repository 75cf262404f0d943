#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Color.h"
#include "Input.h"
#include "Rect.h"

/// The viewer's own pause over a run record that plays: only what the viewer does decides it,
/// never the run's own input, and while it holds the run's frames wait, so that the run goes on
/// exactly where it stopped. The viewer pauses with the back key, the pause key or a tap on the
/// watched battle's pause button, and resumes with the same keys or RESUME; LEAVE ends the watch.
class WatchPause {
 public:
  enum class Action { None, Pause, Resume, Leave };
  /// A part of the pause panel, in logical screen units (y up): a filled box with a label.
  struct Box {
    Rect Area;
    Color Fill;
    std::string Label;
    float FontSize = 0.0f;
    Color Ink = Color::White();
    bool Bold = false;
  };

  /// The viewer's input of this frame; `pauseButton` is where the watched battle's pause button
  /// is on screen, if it shows. Presses are told from the viewer's own last frame.
  Action Feed(const Input::State& viewer, std::optional<Rect> pauseButton);
  bool Paused() const { return paused_; }
  void SetPaused(bool paused) { paused_ = paused; }

  /// What the pause panel draws, back to front.
  static const std::vector<Box>& Panel();
  static constexpr Rect kResume{{290.0f, 780.0f}, {790.0f, 900.0f}};
  static constexpr Rect kLeave{{290.0f, 610.0f}, {790.0f, 730.0f}};

 private:
  bool paused_ = false;
  bool held_ = false;
  bool back_ = false;
  bool pause_ = false;
};
