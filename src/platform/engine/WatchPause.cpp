/*
 * Turns the viewer's raw input into pause, resume and leave actions, and describes the panel drawn
 * meanwhile. The last input is kept between calls, so a press counts once however long it is held.
 */
#include "WatchPause.h"

#include "Camera.h"

WatchPause::Action WatchPause::Feed(const Input::State& viewer, std::optional<Rect> pauseButton) {
  const bool tapped = viewer.PointerHeld && !held_;
  const bool key = (viewer.BackHeld && !back_) || (viewer.PauseHeld && !pause_);
  // Stored before any return, so a back key held for three calls gives Pause on the first and None
  // on the next two, not a pause and a resume in turn.
  held_ = viewer.PointerHeld;
  back_ = viewer.BackHeld;
  pause_ = viewer.PauseHeld;
  if (!paused_) {
    if (key || (tapped && pauseButton && pauseButton->Contains(viewer.Pointer))) {
      paused_ = true;
      return Action::Pause;
    }
    return Action::None;
  }
  if (key || (tapped && kResume.Contains(viewer.Pointer))) {
    paused_ = false;
    return Action::Resume;
  }
  // Leaving does not clear the pause; the caller ends the watch.
  if (tapped && kLeave.Contains(viewer.Pointer)) return Action::Leave;
  return Action::None;
}

const std::vector<WatchPause::Box>& WatchPause::Panel() {
  // Built once, on first use. The buttons take the same rectangles Feed tests, so what is drawn is
  // what can be tapped.
  static const std::vector<Box> panel = [] {
    const Color ink{0.91f, 0.93f, 0.96f, 1.0f};
    const Color button{0.165f, 0.192f, 0.259f, 1.0f};
    return std::vector<Box>{
        {{{0.0f, 0.0f}, {Camera::ScreenWidth, Camera::ScreenHeight}},
         {0.02f, 0.027f, 0.047f, 0.7f},
         "",
         0.0f,
         ink,
         false},
        {{{90.0f, 1080.0f}, {990.0f, 1300.0f}},
         {0.0f, 0.0f, 0.0f, 0.0f},
         "PAUSED",
         170.0f,
         {0.949f, 0.757f, 0.306f, 1.0f},
         true},
        {{{90.0f, 960.0f}, {990.0f, 1060.0f}},
         {0.0f, 0.0f, 0.0f, 0.0f},
         "Watching a run",
         50.0f,
         ink,
         false},
        {kResume, {0.184f, 0.49f, 0.357f, 1.0f}, "RESUME", 56.0f, ink, true},
        {kLeave, button, "LEAVE", 56.0f, ink, true},
    };
  }();
  return panel;
}
