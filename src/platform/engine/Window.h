#pragma once

#include <string>

#include "FrontEnd.h"

/// A front end with a real window, events and sound; the run loop paces frames through it.
class Window : public FrontEnd {
 public:
  /// Feeds input to the engine; false once the player closed the window.
  virtual bool PollEvents(Engine& engine) = 0;
  /// True while the window is minimised or in the background: the frame loop waits.
  virtual bool Suspended() const = 0;
  /// Sleeps as long as needed to hold the frame rate the game asked for (when vsync does not).
  virtual void Pace(int targetFps) = 0;
};
