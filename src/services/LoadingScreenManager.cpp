/*
 * Hands a scene change over to the loading scene and then drives that scene's screen. LoadScene
 * stores the target index in the run's shared state and opens the loading scene, where OnStarted
 * picks a layout, reads the index back and starts the LoadAsync routine. The routine polls one
 * asynchronous operation frame by frame; loadSceneMode decides both when the load counts as done
 * and how this scene gives way to the target.
 */
#include "services/LoadingScreenManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Engine.h"
#include "Log.h"
#include "RunObjects.h"
#include "SceneObject.h"

namespace {
// Equal within float rounding, as a progress value read twice should be.
bool Approximately(float a, float b) {
  float scale = std::max(std::abs(a), std::abs(b));
  // Near 1 the tolerance is 1e-6; below about 0.95 the fixed floor of 8 epsilons, about 9.5e-7,
  // takes over, so values close to zero can still compare equal.
  return std::abs(b - a) < std::max(1e-6f * scale, std::numeric_limits<float>::epsilon() * 8.0f);
}
}  // namespace

void LoadingScreenManager::Describe(ScriptClassBuilder<LoadingScreenManager>& c) {
  c.Field("ScreenOrientation", &LoadingScreenManager::ScreenOrientation)
      .Field("Landscape", &LoadingScreenManager::Landscape)
      .Field("Portrait", &LoadingScreenManager::Portrait)
      .Field("LoadingTextLandscape", &LoadingScreenManager::LoadingTextLandscape)
      .Field("ProgressBarLandscape", &LoadingScreenManager::ProgressBarLandscape)
      .Field("LoadingTextPortrait", &LoadingScreenManager::LoadingTextPortrait)
      .Field("ProgressBarPortrait", &LoadingScreenManager::ProgressBarPortrait)
      .Field("FadeOverlay", &LoadingScreenManager::FadeOverlay)
      .Field("loadSceneMode", &LoadingScreenManager::loadSceneMode)
      .Field("loadThreadPriority", &LoadingScreenManager::loadThreadPriority)
      .Field("audioListener", &LoadingScreenManager::audioListener);
}

LoadingScreenManager::RunShared& LoadingScreenManager::Run(EngineContext& engine) {
  return engine.GetRunObjects().Get<RunShared>();
}

void LoadingScreenManager::LoadScene(SceneManager& scenes, int levelNum) {
  scenes.SetBackgroundLoadingPriority(SceneManager::LoadPriority::High);
  // Stored before the loading scene opens, because its OnStarted reads the index from here.
  Run(scenes.GetContext()).sceneToLoad = levelNum;
  scenes.LoadScene(loadingSceneIndex, SceneManager::LoadMode::Single);
}

void LoadingScreenManager::OnStarted() {
  if (ScreenOrientation == 1) {
    if (auto* o = Landscape.Get()) o->SetActive(false);
    if (auto* o = Portrait.Get()) o->SetActive(true);
    LoadingText = LoadingTextPortrait;
    ProgressBar = ProgressBarPortrait;
  } else if (ScreenOrientation == 0) {
    if (auto* o = Landscape.Get()) o->SetActive(true);
    if (auto* o = Portrait.Get()) o->SetActive(false);
    LoadingText = LoadingTextLandscape;
    ProgressBar = ProgressBarLandscape;
  } else {
    GetLog().Error("LoadingScreenManager: Set your Screen Orientation!");
  }
  const int target = Run(GetEngine()).sceneToLoad;
  // A negative index means no load was asked for: the layout is set, but no routine starts.
  if (target < 0) return;
  if (Image* overlay = FadeOverlay.Get()) overlay->Object().SetActive(true);
  // Kept for the end of an additive load, which unloads this scene by name.
  currentScene = GetScenes().ActiveScene();
  StartRoutine(LoadAsync(target));
}

void LoadingScreenManager::StartOperation(int levelNum) {
  // The clamp limits the cast to 0 to 3, so a field value of 7 becomes 3 and -1 becomes 0.
  GetScenes().SetBackgroundLoadingPriority(
      static_cast<SceneManager::LoadPriority>(std::clamp(loadThreadPriority, 0, 3)));
  operation = GetScenes().LoadSceneAsync(
      levelNum, static_cast<SceneManager::LoadMode>(loadSceneMode == 1 ? 1 : 0));
  if (loadSceneMode == 0) operation->SetAllowSceneActivation(false);
}

bool LoadingScreenManager::DoneLoading() const {
  if (!operation) return false;
  if (loadSceneMode == 1) return operation->IsDone();
  // StartOperation holds activation back in this mode, so a progress of 0.9 ends the wait instead
  // of IsDone.
  if (loadSceneMode == 0) return operation->Progress() >= 0.9f;
  return false;
}

Routine LoadingScreenManager::LoadAsync(int levelNum) {
  // Without a chosen layout (a bad orientation) there is no bar or text to drive.
  if (Image* bar = ProgressBar.Get()) bar->SetFillAmount(0.0f);
  if (Text* text = LoadingText.Get()) text->Value = "LOADING...";
  co_await NextFrame();

  if (Image* overlay = FadeOverlay.Get()) GetEngine().FadeAlpha(*overlay, 0.0f, FadeDuration, true);
  StartOperation(levelNum);
  float lastProgress = 0.0f;
  while (!DoneLoading()) {
    co_await NextFrame();
    float progress = operation->Progress();
    if (!Approximately(progress, lastProgress)) {
      if (Image* bar = ProgressBar.Get()) bar->SetFillAmount(progress);
      lastProgress = progress;
    }
  }
  if (loadSceneMode == 1) {
    // An additive load leaves this scene open beside the new one until the unload below, so its
    // listener goes off first.
    if (AudioListener* listener = audioListener.Get()) listener->Enabled = false;
  }
  // The loop may end with the bar at 0.9, so it is filled here.
  if (Image* bar = ProgressBar.Get()) bar->SetFillAmount(1.0f);
  if (Text* text = LoadingText.Get()) text->Value = "LOADING COMPLETE";
  co_await WaitRealSeconds(WaitOnLoadEnd);

  if (Image* overlay = FadeOverlay.Get()) GetEngine().FadeAlpha(*overlay, 1.0f, FadeDuration, true);
  co_await WaitGameSeconds(FadeDuration);

  // An additive target is already open and only this scene has to go; a single one takes over once
  // its held activation is released.
  if (loadSceneMode == 1)
    GetScenes().UnloadSceneAsync(currentScene.Name);
  else
    operation->SetAllowSceneActivation(true);
}
