#include "services/Preloader.h"

#include "App.h"
#include "profile/ProfileKeys.h"
#include "services/LoadingScreenManager.h"

void Preloader::OnStarted() {
  GetApp().SetKeepScreenOn(true);
  GetApp().SetTargetFrameRate(60);
  ProfileKeys::WriteFirstRunDefaults(GetProfile());
  LoadingScreenManager::LoadScene(GetScenes(), 1);
}
