#pragma once

#include <memory>

#include "AudioListener.h"
#include "Image.h"
#include "SceneManager.h"
#include "ScriptClass.h"
#include "Text.h"

class EngineContext;

/// The loading screen (scene 3): shows progress while the target scene loads in the background,
/// holds the finished load for a moment, fades out and lets the target take over.
class LoadingScreenManager : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<LoadingScreenManager>& c);

  /// Opens the loading screen, which then loads `levelNum`. Called from any scene; the caller's
  /// frame runs to its end.
  static void LoadScene(SceneManager& scenes, int levelNum);

  /// What one run of the engine keeps for its loading screens.
  struct RunShared {
    /// Build index of the scene the next loading screen loads; negative: none.
    int sceneToLoad = -1;
  };
  static RunShared& Run(EngineContext& engine);

  int ScreenOrientation = 0;
  ObjectRef Landscape;
  ObjectRef Portrait;
  ComponentRef<Text> LoadingTextLandscape;
  ComponentRef<Image> ProgressBarLandscape;
  ComponentRef<Text> LoadingTextPortrait;
  ComponentRef<Image> ProgressBarPortrait;
  ComponentRef<Image> FadeOverlay;
  int loadSceneMode = 0;
  int loadThreadPriority = 0;
  ComponentRef<AudioListener> audioListener;

  void OnStarted() override;

 private:
  static constexpr int loadingSceneIndex = 3;

  void StartOperation(int levelNum);
  bool DoneLoading() const;
  Routine LoadAsync(int levelNum);

  ComponentRef<Text> LoadingText;
  ComponentRef<Image> ProgressBar;
  float WaitOnLoadEnd = 2.0f;
  float FadeDuration = 0.25f;
  std::shared_ptr<AsyncOperation> operation;
  SceneManager::SceneInfo currentScene;
};
