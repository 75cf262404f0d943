#pragma once

#include "ScriptClass.h"

class EngineContext;

/// Spaces out explosion sounds: after one starts, the next may start once 0.1 s of game time
/// has passed.
class AudioHandler : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<AudioHandler>&) {}
  /// What one run of the engine keeps for its explosion sounds.
  struct RunShared {
    /// An explosion sound may start now; explosions clear it when they sound.
    bool AudioCanPlay = true;
  };
  static RunShared& Run(EngineContext& engine);
  void OnFrame() override;

 private:
  float AudioTimer = 0.1f;
  float AudioTimerTemp = 0.0f;
};
