/*
 * Writes the audio switches and volumes to the profile, changing the widgets only after a switch's
 * new value is stored.
 */
#include "services/AudioPanel.h"

#include "ProfileStore.h"
#include "SceneObject.h"
#include "profile/ProfileKeys.h"

namespace {
void Toggle(ProfileStore& profile, const IntKey& key, const ObjectRef& check,
            const ComponentRef<Slider>& slider) {
  // Any value but 0 counts as on: a stored 2 goes to 0, and the next press gives 1.
  const bool on = key.Get(profile) == 0;
  key.Set(profile, on ? 1 : 0);
  // Either widget may be gone; the setting has changed all the same.
  if (SceneObject* c = check.Get()) c->SetActive(on);
  if (Slider* s = slider.Get()) s->Interactable = on;
}
}  // namespace

void AudioPanel::ToggleMusic(ProfileStore& profile) const {
  Toggle(profile, ProfileKeys::Music, musicCheck_, musicSlider_);
}

void AudioPanel::ToggleEffects(ProfileStore& profile) const {
  Toggle(profile, ProfileKeys::Effects, effectsCheck_, effectsSlider_);
}

void AudioPanel::SetMusicVolume(ProfileStore& profile, float volume) {
  ProfileKeys::MusicVolume.Set(profile, volume);
}

void AudioPanel::SetEffectsVolume(ProfileStore& profile, float volume) {
  ProfileKeys::EffectsVolume.Set(profile, volume);
}
