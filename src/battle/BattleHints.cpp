#include "battle/BattleHints.h"

#include <algorithm>

#include "Input.h"
#include "SceneObject.h"
#include "Time.h"

namespace {
void SetShown(const ObjectRef& object, bool shown) {
  if (SceneObject* o = object.Get(); o && o->ActiveSelf() != shown) o->SetActive(shown);
}
bool Shown(const ObjectRef& object) {
  const SceneObject* o = object.Get();
  return o && o->ActiveSelf();
}
}  // namespace

void BattleHints::OnStarted() {
  SetShown(SteerHint, true);
  SetShown(PauseOverlay, false);
}

void BattleHints::OnFrame() {
  const Input& input = GetInput();
  if (input.PointerPressed() || input.Steering()) SetShown(SteerHint, false);

  // Paused by the button alone: the audio panel and the exit pop-up also stop the battle, and
  // closing either resumes it even while the button still shows its paused picture.
  const Image* button = PauseImage.Get();
  const bool paused = button && button->Picture == PausedSprite && GetTime().TimeScale == 0.0f &&
                      std::none_of(Panels.begin(), Panels.end(), Shown);
  SetShown(PauseOverlay, paused);
}
