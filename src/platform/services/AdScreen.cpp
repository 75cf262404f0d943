#include "AdScreen.h"

#include "AdsClient.h"
#include "EngineContext.h"
#include "SceneObject.h"
#include "World.h"

void AdScreen::Describe(ScriptClassBuilder<AdScreen>& c) { c.Operation("Close", &AdScreen::Close); }

void AdScreen::Close() {
  GetWorld().GetContext().GetAds().CloseInterstitial();
  // A copy the client does not track goes all the same.
  if (Self()) Destroy(Object());
}
