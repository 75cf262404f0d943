/*
 * Compares the profile's last flush error with the one handled before, and creates, rewords or
 * destroys a single on-screen notice to match. The stored reason makes calls with nothing new
 * return early.
 */
#include "SaveNotice.h"

#include "AssetCatalog.h"
#include "Engine.h"
#include "Log.h"
#include "ProfileStore.h"
#include "SceneManager.h"
#include "SceneObject.h"
#include "Template.h"
#include "Text.h"
#include "Trace.h"
#include "World.h"

std::string SaveNotice::Message(const std::string& reason) {
  const bool full = reason == "the disk is full";
  return "Your progress cannot be saved: " + reason + ".\n" +
         (full ? "Free some space on the device; the game keeps trying."
               : "The game keeps trying.");
}

void SaveNotice::Update(Engine& engine) {
  const std::string& reason = engine.GetProfile().LastFlushError();
  // An unchanged failure still goes on when the notice object is gone, so it is created again,
  // unless its template failed to load; then only a change of reason tries again, which keeps the
  // error from being logged on each call.
  if (reason == reason_ && (reason.empty() || shown_.Get() || cannotShow_)) return;
  reason_ = reason;
  if (reason.empty()) {
    if (SceneObject* o = shown_.Get()) engine.GetWorld().Destroy(*o);
    shown_.Reset();
    engine.GetLog().Info("The progress is saved again");
    if (engine.GetTrace().Enabled()) engine.GetTrace().Emit("save_notice", {{"shown", false}});
    return;
  }
  SceneObject* o = shown_.Get();
  if (!o) {
    Template notice;
    try {
      notice = engine.GetAssets().LoadTemplate("save_notice");
    } catch (const std::exception& e) {
      engine.GetLog().Error(std::string("Cannot show that the progress is not saved: ") + e.what());
      cannotShow_ = true;
      return;
    }
    o = engine.Instantiate(notice, Vector3{}, 0.0f);
    if (!o) return;
    engine.GetScenes().KeepAcrossScenes(*o);
    shown_ = o->Ref();
  }
  // A notice already on screen is kept and only its text changes when the reason does.
  if (SceneObject* label = o->FindChild("Banner/Text"); label && label->GetComponent<Text>())
    label->GetComponent<Text>()->Value = Message(reason);
  if (engine.GetTrace().Enabled())
    engine.GetTrace().Emit("save_notice", {{"shown", true}, {"text", Message(reason)}});
}
