#pragma once

class Input;

/// Tells a press of the player's in what a window reported: the pointer, the back or the pause
/// key going down, or steering that starts. Read it right after the window's poll, before
/// anything else writes the input.
class PressWatch {
 public:
  bool Pressed(const Input& input);

 private:
  bool pointer_ = false;
  bool steer_ = false;
};
