/*
 * Applies the profile's effects switch and volume to an audio source at creation and again on each
 * frame, so changed settings take effect at once.
 */
#include "services/EffectsControl.h"

#include "ProfileStore.h"

void EffectsControl::OnCreated() {
  AudioSource* effects = EffectsAudio.Get();
  if (!effects) return;
  if (GetProfile().GetInt("Effects") != 0)
    effects->Volume = GetProfile().GetFloat("EffectsVolume");
  else
    effects->Mute = true;
}

void EffectsControl::OnFrame() {
  AudioSource* effects = EffectsAudio.Get();
  if (!effects) return;
  int on = GetProfile().GetInt("Effects");
  float volume = GetProfile().GetFloat("EffectsVolume");
  if (on == 0 && !effects->Mute) {
    effects->Mute = true;
  } else if (on == 1 && effects->Mute) {
    effects->Mute = false;
    effects->Volume = volume;
  }
  // Also runs while muted, so the volume is already current.
  if (effects->Volume != volume) effects->Volume = volume;
}
