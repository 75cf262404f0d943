#pragma once

#include "ScriptClass.h"

/// Removes its object a fixed time after it starts (effects carry it).
class DestroyTimer : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<DestroyTimer>& c) {
    c.Field("DestroyTime", &DestroyTimer::DestroyTime);
  }
  float DestroyTime = 1.0f;
  void OnStarted() override { Destroy(Object(), DestroyTime); }
};
