#include "PressWatch.h"

#include "Input.h"

bool PressWatch::Pressed(const Input& input) {
  const bool pointer = input.PointerHeld();
  const bool steer = input.Steering();
  // The keys' own edges: the frame before cleared them, and nothing else writes the keys.
  const bool pressed =
      (pointer && !pointer_) || (steer && !steer_) || input.BackPressed() || input.PausePressed();
  pointer_ = pointer;
  steer_ = steer;
  return pressed;
}
