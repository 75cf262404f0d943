/*
 * Acts on the rate prompt's answer: updates the profile, opens the store page for answer 0, and
 * hides the panel.
 */
#include "menu/RateGame.h"

#include "App.h"
#include "ProfileStore.h"
#include "SceneObject.h"
#include "Trace.h"
#include "profile/ProfileKeys.h"

// OpenUrl refuses links without an allowed prefix, so this must precede Buttons.
void RateGame::OnCreated() { GetApp().AllowUrlPrefix(StoreLinkPrefix); }

void RateGame::Buttons(int i) {
  if (i < 0 || i > 2) return;
  ProfileStore& profile = GetProfile();
  if (i == 0) {
    GetApp().OpenUrl(AppURL);
    ProfileKeys::RateGame.Set(profile, 1);
  } else if (i == 1) {
    ProfileKeys::RateGame.Set(profile, 1);
  } else {
    ProfileKeys::RateGameCounter.Set(profile, 0);
  }
  Object().SetActive(false);
  if (GetTrace().Enabled()) GetTrace().Emit("rate_prompt", {{"answer", i}});
}
