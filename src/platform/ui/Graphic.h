#pragma once

#include "Color.h"
#include "Component.h"

/// What UI images and texts share: a colour, whether they take presses, and a fade alpha that
/// tweens drive without touching the colour set in the scene.
class Graphic : public Component {
 public:
  ::Color Color;
  bool RaycastTarget = true;
  float FadeAlpha = 1.0f;
};
