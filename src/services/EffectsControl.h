#pragma once

#include "AudioSource.h"
#include "ScriptClass.h"

/// Makes an effects source follow the profile's "Effects" switch and "EffectsVolume". Effects
/// are switched off by muting, so they go on playing silently.
class EffectsControl : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<EffectsControl>& c) {
    c.Field("EffectsAudio", &EffectsControl::EffectsAudio);
  }
  ComponentRef<AudioSource> EffectsAudio;
  void OnCreated() override;
  void OnFrame() override;
};
