#pragma once

#include "AudioSource.h"
#include "ScriptClass.h"

/// Makes the music source follow the profile's "Music" switch and "MusicVolume". Music is
/// switched off by pausing, so it resumes where it stopped.
class MusicControl : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<MusicControl>& c) {
    c.Field("MusicAudio", &MusicControl::MusicAudio);
  }
  ComponentRef<AudioSource> MusicAudio;
  void OnCreated() override;
  void OnFrame() override;
};
