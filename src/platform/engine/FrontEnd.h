#pragma once

class Engine;

/// What draws and sounds a frame: a window, or nothing in a headless run.
class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  /// The drawing step of the frame loop.
  virtual void Present(Engine& engine) = 0;
};
