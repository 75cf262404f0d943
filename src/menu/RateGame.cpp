/*
 * Carries out the rate prompt's answers, recording each in the profile before hiding the panel.
 */
#include "menu/RateGame.h"

#include "App.h"
#include "ProfileStore.h"
#include "SceneObject.h"
#include "Trace.h"

// App refuses links without a registered prefix, so this has to precede answer 0.
void RateGame::OnCreated() { GetApp().AllowUrlPrefix(StoreLinkPrefix); }

void RateGame::Buttons(int i) {
  if (i < 0 || i > 2) return;
  ProfileStore& profile = GetProfile();
  if (i == 0) {
    GetApp().OpenUrl(AppURL);
    profile.SetInt("RateGame", 1);
  } else if (i == 1) {
    profile.SetInt("RateGame", 1);
  } else {
    profile.SetInt("RateGameCounter", 0);
  }
  Object().SetActive(false);
  if (GetTrace().Enabled()) GetTrace().Emit("rate_prompt", {{"answer", i}});
}
