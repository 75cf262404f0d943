/*
 * Copies the profile's effects switch and volume onto one audio source, at creation and then each
 * frame, where only differences are written.
 */
#include "services/EffectsControl.h"

#include "ProfileStore.h"
#include "profile/ProfileKeys.h"

void EffectsControl::OnCreated() {
  AudioSource* effects = EffectsAudio.Get();
  if (!effects) return;
  if (ProfileKeys::Effects.Get(GetProfile()) != 0)
    effects->Volume = ProfileKeys::EffectsVolume.Get(GetProfile());
  else
    effects->Mute = true;
}

void EffectsControl::OnFrame() {
  AudioSource* effects = EffectsAudio.Get();
  if (!effects) return;
  int on = ProfileKeys::Effects.Get(GetProfile());
  float volume = ProfileKeys::EffectsVolume.Get(GetProfile());
  if (on == 0 && !effects->Mute) {
    effects->Mute = true;
  } else if (on == 1 && effects->Mute) {
    effects->Mute = false;
    effects->Volume = volume;
  }
  // Runs while muted too, so a volume moved with effects off is already in place.
  if (effects->Volume != volume) effects->Volume = volume;
}
