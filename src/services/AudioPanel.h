#pragma once

#include "ComponentRef.h"
#include "ObjectRef.h"
#include "Slider.h"

class ProfileStore;

/// The audio panel's switches and volumes, as the garage's options page and the battle's pause
/// panel both show them: one rule for what a press on a switch or a slider's move does.
class AudioPanel {
 public:
  AudioPanel(const ObjectRef& musicCheck, const ComponentRef<Slider>& musicSlider,
             const ObjectRef& effectsCheck, const ComponentRef<Slider>& effectsSlider)
      : musicCheck_(musicCheck),
        musicSlider_(musicSlider),
        effectsCheck_(effectsCheck),
        effectsSlider_(effectsSlider) {}

  /// Turns "Music" (or "Effects") over; its check shows and its slider takes presses while on.
  void ToggleMusic(ProfileStore& profile) const;
  void ToggleEffects(ProfileStore& profile) const;
  static void SetMusicVolume(ProfileStore& profile, float volume);
  static void SetEffectsVolume(ProfileStore& profile, float volume);

 private:
  const ObjectRef& musicCheck_;
  const ComponentRef<Slider>& musicSlider_;
  const ObjectRef& effectsCheck_;
  const ComponentRef<Slider>& effectsSlider_;
};
