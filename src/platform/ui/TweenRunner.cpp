/*
 * Moves graphics' FadeAlpha linearly towards a target, with at most one fade per graphic.
 */
#include "TweenRunner.h"

#include <algorithm>

void TweenRunner::FadeAlpha(ComponentRef<Graphic> graphic, float target, float duration,
                            bool ignoreTimeScale) {
  Graphic* g = graphic.Get();
  if (!g) return;
  // Two fades on one graphic would overwrite each other's alpha every frame.
  std::erase_if(fades_, [&](const Fade& f) { return f.Target.Get() == g; });
  if (duration <= 0.0f) {
    g->FadeAlpha = target;
    return;
  }
  fades_.push_back({graphic, g->FadeAlpha, target, duration, 0.0f, ignoreTimeScale});
}

void TweenRunner::Update(const Time& time) {
  for (Fade& f : fades_) {
    Graphic* g = f.Target.Get();
    if (!g) continue;
    f.Elapsed += f.Unscaled ? time.UnscaledDeltaTime : time.DeltaTime;
    // The cap stops a long frame overshooting: 0.3 s into a 0.25 s fade gives 1.
    float k = std::min(1.0f, f.Elapsed / f.Duration);
    g->FadeAlpha = f.From + (f.To - f.From) * k;
  }
  std::erase_if(fades_, [](const Fade& f) { return !f.Target.Get() || f.Elapsed >= f.Duration; });
}
