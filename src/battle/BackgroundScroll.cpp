#include "battle/BackgroundScroll.h"

#include "SceneObject.h"
#include "SpriteRenderer.h"
#include "Time.h"

void BackgroundScroll::OnFixedStep() {
  auto* renderer = Object().GetComponent<SpriteRenderer>();
  // Whichever material the road carries now: the director swaps it between waves.
  if (!renderer || !renderer->Material) return;
  renderer->Material->MainTextureOffset = {0.0f, static_cast<float>(GetTime().GameTime) * Speed};
}
