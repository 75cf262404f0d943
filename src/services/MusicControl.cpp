/*
 * Reads the profile at creation and again on each frame, so a changed setting reaches the audio
 * source without a call from whoever changed it.
 */
#include "services/MusicControl.h"

#include "ProfileStore.h"

void MusicControl::OnCreated() {
  AudioSource* music = MusicAudio.Get();
  if (!music) return;
  if (GetProfile().GetInt("Music") == 0) {
    music->Pause();
  } else {
    music->UnPause();
    // Skipped while music is off; OnFrame sets the volume either way.
    music->Volume = GetProfile().GetFloat("MusicVolume");
  }
}

void MusicControl::OnFrame() {
  AudioSource* music = MusicAudio.Get();
  if (!music) return;
  int on = GetProfile().GetInt("Music");
  // Touch the source only where it differs from the profile.
  if (on == 0 && music->IsPlaying())
    music->Pause();
  else if (on == 1 && !music->IsPlaying())
    music->UnPause();
  float volume = GetProfile().GetFloat("MusicVolume");
  if (music->Volume != volume) music->Volume = volume;
}
