#pragma once

class Engine;

/// What draws and sounds a frame: a window, or nothing in a headless run.
class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  /// The drawing step of the frame loop.
  virtual void Present(Engine& engine) = 0;
  /// Another engine is presented from now on (a watched run over the player's game, and back):
  /// the sounds of the one before stop.
  virtual void Silence() {}
};
