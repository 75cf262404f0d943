#pragma once

#include "AudioSource.h"
#include "ScriptClass.h"

/// Plays an explosion's sound unless another explosion sound has just started.
class ExplosionAudio : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<ExplosionAudio>&) {}
  void OnStarted() override;

 private:
  AudioSource* Audio = nullptr;
};
