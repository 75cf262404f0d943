#pragma once

#include <vector>

#include "ComponentRef.h"
#include "Graphic.h"
#include "Time.h"

/// Fades of UI graphics' alpha, advanced once a frame after the routines.
class TweenRunner {
 public:
  /// Fades `graphic`'s FadeAlpha from its current value to `target` over `duration` seconds;
  /// replaces a fade already running on it. A duration of 0 or less sets the target at once.
  void FadeAlpha(ComponentRef<Graphic> graphic, float target, float duration, bool ignoreTimeScale);
  void Update(const Time& time);
  size_t Count() const { return fades_.size(); }

 private:
  struct Fade {
    ComponentRef<Graphic> Target;
    float From, To, Duration, Elapsed;
    bool Unscaled;
  };
  std::vector<Fade> fades_;
};
