#pragma once

#include "ScriptClass.h"

/// Scrolls the road: its material's texture offset follows game time.
class BackgroundScroll : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<BackgroundScroll>& c) {
    c.Field("Speed", &BackgroundScroll::Speed);
  }
  /// Texture lengths a second.
  float Speed = 1.0f;
  void OnFixedStep() override;
};
