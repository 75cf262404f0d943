#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AsyncOperation.h"

class AssetCatalog;
class EngineContext;

/// Scenes by build index. Loads at once (applied at the start of the next frame, so the caller's
/// frame runs to its end) or in the background, single or additive; unloads by name.
class SceneManager {
 public:
  enum class LoadMode { Single = 0, Additive = 1 };
  enum class LoadPriority { Low = 0, BelowNormal = 1, Normal = 2, High = 3 };
  struct SceneInfo {
    int Id = -1;
    int BuildIndex = -1;
    std::string Name;
  };
  /// The scene that holds objects kept across scene changes.
  static constexpr int PersistentSceneId = 0;

  SceneManager(EngineContext& engine, AssetCatalog& assets);
  SceneManager(const SceneManager&) = delete;
  SceneManager& operator=(const SceneManager&) = delete;
  ~SceneManager();

  /// The engine this manager loads for.
  EngineContext& GetContext() const { return engine_; }

  int SceneCountInBuild() const;
  void LoadScene(int buildIndex, LoadMode mode = LoadMode::Single);
  std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex, LoadMode mode = LoadMode::Single);
  std::shared_ptr<AsyncOperation> UnloadSceneAsync(const std::string& name);

  void SetBackgroundLoadingPriority(LoadPriority priority) { priority_ = priority; }
  LoadPriority BackgroundLoadingPriority() const { return priority_; }

  SceneInfo ActiveScene() const;
  int ActiveBuildIndex() const { return ActiveScene().BuildIndex; }
  const std::vector<SceneInfo>& LoadedScenes() const { return loaded_; }
  /// The scene an object lives in; the persistent one included.
  std::optional<SceneInfo> FindScene(int id) const;
  /// The object at a path (see World::FindInScene), hidden ones included: in the active scene,
  /// else the first other loaded scene that has it (in load order), else the scene kept across
  /// scene changes.
  class SceneObject* FindByPath(std::string_view path) const;
  /// Keeps a top object (and its children) across scene changes.
  void KeepAcrossScenes(class SceneObject& object);

  /// When set, a background load started in one frame is finished at the start of the next,
  /// waiting for the loader if need be: headless runs replay exactly.
  void SetDeterministic(bool deterministic) { deterministic_ = deterministic; }
  /// Called as a scene opens: the scenes it replaces are gone, its objects not yet made.
  void SetOpeningHook(std::function<void(int buildIndex)> hook) { opening_ = std::move(hook); }

  /// The first scene of the build list that could not be loaded, empty while none failed. The
  /// game needs every one of them: the run cannot go on after such a failure.
  const std::string& LoadFailure() const { return failure_; }

  /// The scene-change step at the start of each frame.
  void ApplyPending();
  /// Opens an already parsed scene now (tests of inline scenes; the loads above end here).
  void OpenTree(const std::shared_ptr<const ObjectTree>& tree, int buildIndex, LoadMode mode);

 private:
  void SetActive(int id);
  void Failed(const std::string& error);
  void StartWorker(const std::shared_ptr<AsyncOperation>& op, const std::string& file);
  // The load's work, on the loader thread or, where there is none, on the frame loop.
  static void Parse(AsyncOperation& op, AssetCatalog& assets, const std::string& file);

  EngineContext& engine_;
  AssetCatalog& assets_;
  LoadPriority priority_ = LoadPriority::Normal;
  bool deterministic_ = false;
  std::function<void(int)> opening_;
  int nextId_ = 1;
  int activeId_ = -1;
  std::vector<SceneInfo> loaded_;
  struct Immediate {
    int BuildIndex;
    LoadMode Mode;
  };
  std::vector<Immediate> immediate_;
  std::vector<std::shared_ptr<AsyncOperation>> loads_;
  std::vector<std::shared_ptr<AsyncOperation>> unloads_;
  std::string failure_;
};
