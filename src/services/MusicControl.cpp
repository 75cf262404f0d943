/*
 * Applies the profile's music settings to the audio source once on creation and then by polling
 * each frame, so a changed setting needs no call to this class.
 */
#include "services/MusicControl.h"

#include "ProfileStore.h"
#include "profile/ProfileKeys.h"

void MusicControl::OnCreated() {
  AudioSource* music = MusicAudio.Get();
  if (!music) return;
  if (ProfileKeys::Music.Get(GetProfile()) == 0) {
    music->Pause();
  } else {
    music->UnPause();
    music->Volume = ProfileKeys::MusicVolume.Get(GetProfile());
  }
}

void MusicControl::OnFrame() {
  AudioSource* music = MusicAudio.Get();
  if (!music) return;
  // Only 0 and 1 act on playback; another value leaves it as it is.
  int on = ProfileKeys::Music.Get(GetProfile());
  // Touch the source only where it differs from the profile.
  if (on == 0 && music->IsPlaying())
    music->Pause();
  else if (on == 1 && !music->IsPlaying())
    music->UnPause();
  float volume = ProfileKeys::MusicVolume.Get(GetProfile());
  if (music->Volume != volume) music->Volume = volume;
}
