#pragma once

#include "ScriptClass.h"

/// Spaces out explosion sounds: after one starts, the next may start once 0.1 s of game time
/// has passed.
class AudioHandler : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<AudioHandler>&) {}
  /// An explosion sound may start now; explosions clear it when they sound.
  static bool AudioCanPlay;
  void OnFrame() override;

 private:
  float AudioTimer = 0.1f;
  float AudioTimerTemp = 0.0f;
};
