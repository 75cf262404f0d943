/*
 * Sets the screen and frame rate options, fills in missing profile values and then loads a scene.
 */
#include "profile/Preloader.h"

#include "App.h"
#include "ProfileStore.h"
#include "profile/ProfileKeys.h"
#include "services/LoadingScreenManager.h"

void Preloader::OnStarted() {
  GetApp().SetKeepScreenOn(true);
  GetApp().SetTargetFrameRate(60);
  ProfileStore& profile = GetProfile();
  for (const auto& d : ProfileKeys::FirstRunDefaults()) {
    // Skips a key that is present with a value of any type, so later starts keep what was saved.
    if (profile.HasKey(d.Key)) continue;
    if (d.Key == "UnlockedLevels") {
      // Built only when absent: an existing record is never rebuilt.
      profile.SetString(d.Key, ProfileKeys::EmptyUnlockedLevels());
    } else if (auto* i = std::get_if<int>(&d.Value)) {
      profile.SetInt(d.Key, *i);
    } else if (auto* f = std::get_if<float>(&d.Value)) {
      profile.SetFloat(d.Key, *f);
    } else {
      profile.SetString(d.Key, std::get<std::string>(d.Value));
    }
  }
  // Comes after the loop, so the defaults are already readable from the profile when the load is
  // requested.
  LoadingScreenManager::LoadScene(GetScenes(), 1);
}
