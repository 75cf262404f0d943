#pragma once

#include "AudioSource.h"
#include "ScriptClass.h"

/// The click of the garage's buttons: each button's click lists `Play` after its own operation.
/// The source is an effects source, so the effects switch and volume apply.
class ButtonSound : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<ButtonSound>& c) {
    c.Field("Source", &ButtonSound::Source).Operation("Play", &ButtonSound::Play);
  }

  ComponentRef<AudioSource> Source;

  void Play();
};
