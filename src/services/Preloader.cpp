#include "services/Preloader.h"

#include "App.h"
#include "ProfileStore.h"
#include "profile/ProfileKeys.h"
#include "services/LoadingScreenManager.h"

void Preloader::OnStarted() {
  GetApp().SetKeepScreenOn(true);
  GetApp().SetTargetFrameRate(60);
  ProfileKeys::WriteFirstRunDefaults(GetProfile());
  // The play-time counter ticks every second and a dragged slider moves the volumes every frame;
  // a few seconds of either lost to a crash cost nothing, a commit for each would wear the flash.
  for (const char* key : {ProfileKeys::TimePlayed.Name, ProfileKeys::MusicVolume.Name,
                          ProfileKeys::EffectsVolume.Name})
    GetProfile().DeferKey(key);
  LoadingScreenManager::LoadScene(GetScenes(), 1);
}
