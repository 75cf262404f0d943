#pragma once

#include "FrameStats.h"

class Engine;

/// A player the game brings for --autoplay. The runner hands it each frame before the frame
/// runs, and it plays through the input layer alone. In a window the device's input comes
/// first: a press of the player's (see PressWatch) reaches PlayerPressed, and the bot stands
/// back for as long as it sees fit.
class AutoPlayer {
 public:
  virtual ~AutoPlayer() = default;
  /// Writes the coming frame's input.
  virtual void BeforeFrame(Engine& engine) = 0;
  /// The player pressed a button, a key or the screen in the window.
  virtual void PlayerPressed(Engine& engine) = 0;
  /// The run's goal (--battles, --until) is met, or the bot cannot go on.
  virtual bool Finished() const = 0;
  /// The run is over: `frames` holds the real time of each frame. Returns the exit code: 0 when
  /// the bot played as asked and every check held.
  virtual int Finish(Engine& engine, const FrameStats::Figures& frames) = 0;
};
