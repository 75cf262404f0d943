/*
 * Requests made during a frame are only queued, and ApplyPending carries them out in a fixed
 * order: immediate loads, then background loads, then unloads. Each successful load ends in
 * OpenTree, which changes the list of open scenes, the active id and the world together. A
 * background load shares just its AsyncOperation with the loader thread; the queues and scene list
 * have no lock, so they belong to the frame loop. Load errors become a log entry and a stored
 * message instead of leaving ApplyPending as LoadError.
 */
#include "SceneManager.h"

// Without threads (the browser's build) a background load parses on the frame loop instead.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define ROADGUNNER_LOADER_THREAD 0
#else
#define ROADGUNNER_LOADER_THREAD 1
#endif

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <algorithm>

#include "AssetCatalog.h"
#include "EngineContext.h"
#include "LoadError.h"
#include "Log.h"
#include "Time.h"
#include "Trace.h"
#include "World.h"

#if ROADGUNNER_LOADER_THREAD
namespace {
// Niceness of the loader thread for each priority: the frame loop stays ahead of it.
int Niceness(SceneManager::LoadPriority p) {
  switch (p) {
    case SceneManager::LoadPriority::High:
      return 0;
    case SceneManager::LoadPriority::Normal:
      return 5;
    case SceneManager::LoadPriority::BelowNormal:
      return 10;
    default:
      return 19;
  }
}
}  // namespace
#endif

SceneManager::SceneManager(EngineContext& engine, AssetCatalog& assets)
    : engine_(engine), assets_(assets) {}

SceneManager::~SceneManager() {
  // A std::thread destroyed while joinable ends the program, and the worker still uses the
  // operation and the catalog, so destruction waits for parses under way.
  for (auto& op : loads_)
    if (op->worker_.joinable()) op->worker_.join();
}

int SceneManager::SceneCountInBuild() const { return static_cast<int>(assets_.BuildList().size()); }

void SceneManager::LoadScene(int buildIndex, LoadMode mode) {
  // The index is not checked here; a bad one is reported when ApplyPending reaches the request.
  immediate_.push_back({buildIndex, mode});
}

void SceneManager::Parse(AsyncOperation& op, AssetCatalog& assets, const std::string& file) {
  op.loaderProgress_ = 0.1f;
  std::shared_ptr<const ObjectTree> tree;
  std::string error;
  try {
    tree = assets.LoadScene(file);
  } catch (const LoadError& e) {
    error = e.what();
  }
  {
    std::lock_guard lock(op.mutex_);
    op.tree_ = tree;
    op.error_ = error;
  }
  // After a failure the progress stays at 0.1.
  if (tree) op.loaderProgress_ = 0.9f;
  // Set last: once the frame loop sees this flag, the tree or the error is already stored.
  op.parsed_ = true;
}

void SceneManager::StartWorker(const std::shared_ptr<AsyncOperation>& op, const std::string& file) {
#if ROADGUNNER_LOADER_THREAD
  // Read on the calling thread, so a later priority change does not affect a load already started.
  int nice = Niceness(priority_);
  AssetCatalog* assets = &assets_;
  // The thread holds a plain pointer; the entry in loads_ keeps the operation alive until the
  // worker is joined.
  AsyncOperation* raw = op.get();
  op->worker_ = std::thread([raw, assets, file, nice] {
#if defined(__linux__)
    // On Linux a thread id given here changes that one thread's niceness, leaving the frame loop's
    // alone.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), nice);
#else
    (void)nice;
#endif
    Parse(*raw, *assets, file);
  });
#else
  // Parsed in one slice at the next frame's scene-change step, as a headless run joins it.
  op->file_ = file;
#endif
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex, LoadMode mode) {
  auto op = std::make_shared<AsyncOperation>();
  op->buildIndex_ = buildIndex;
  op->mode_ = static_cast<int>(mode);
  op->startFrame_ = engine_.GetTime().FrameCount;
  if (buildIndex < 0 || buildIndex >= SceneCountInBuild()) {
    // This operation never enters loads_, so the failure is reported here, and no lock is needed
    // because no worker exists.
    op->failed_ = true;
    op->error_ = "no scene with build index " + std::to_string(buildIndex);
    op->parsed_ = true;
    Failed(op->error_);
    return op;
  }
  StartWorker(op, assets_.BuildList()[static_cast<size_t>(buildIndex)]);
  loads_.push_back(op);
  return op;
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(const std::string& name) {
  auto op = std::make_shared<AsyncOperation>();
  op->unloadName_ = name;
  unloads_.push_back(op);
  return op;
}

SceneManager::SceneInfo SceneManager::ActiveScene() const {
  if (auto s = FindScene(activeId_)) return *s;
  return {};
}

std::optional<SceneManager::SceneInfo> SceneManager::FindScene(int id) const {
  // The persistent scene is never in loaded_, so its entry is made up here. Opened scenes take ids
  // from 1 upward, so none collides with 0.
  if (id == PersistentSceneId) return SceneInfo{PersistentSceneId, -1, "KeptAcrossScenes"};
  for (const auto& s : loaded_)
    if (s.Id == id) return s;
  return std::nullopt;
}

SceneObject* SceneManager::FindByPath(std::string_view path) const {
  const World& world = engine_.GetWorld();
  if (SceneObject* o = world.FindInScene(activeId_, path)) return o;
  for (const auto& s : loaded_)
    if (s.Id != activeId_)
      if (SceneObject* o = world.FindInScene(s.Id, path)) return o;
  return world.FindInScene(PersistentSceneId, path);
}

void SceneManager::KeepAcrossScenes(SceneObject& object) {
  engine_.GetWorld().MoveToScene(object, PersistentSceneId);
}

void SceneManager::SetActive(int id) {
  if (id == activeId_) return;
  activeId_ = id;
  Trace& trace = engine_.GetTrace();
  if (trace.Enabled()) trace.Emit("scene", {{"index", ActiveBuildIndex()}});
}

void SceneManager::OpenTree(const std::shared_ptr<const ObjectTree>& tree, int buildIndex,
                            LoadMode mode) {
  World& world = engine_.GetWorld();
  if (mode == LoadMode::Single) {
    for (const auto& s : loaded_) world.DestroyScene(s.Id);
    // Freed now, so the old scene's scripts are gone before the new ones wake.
    engine_.FreeDestroyedNow();
    // activeId_ still names a destroyed scene until SetActive below. Ids are not reused, so
    // replacing scene 1 gives, say, 2, and the change is traced even when the build index is the
    // same.
    loaded_.clear();
  }
  if (opening_) opening_(buildIndex);
  SceneInfo info{nextId_++, buildIndex, tree->Name};
  loaded_.push_back(info);
  // The scene is listed, and in single mode active, before its objects are made, so lookups during
  // Instantiate already find it. An additive scene becomes active only when none is.
  if (mode == LoadMode::Single || activeId_ < 0) SetActive(info.Id);
  world.Instantiate(*tree, info.Id);
}

void SceneManager::Failed(const std::string& error) {
  engine_.GetLog().Error("Scene load failed: " + error);
  // Every failure is logged, but only the first is kept for LoadFailure.
  if (failure_.empty()) failure_ = error;
}

void SceneManager::ApplyPending() {
  std::vector<Immediate> immediate;
  // Swapped out first, so a load requested while these scenes open waits for the next call instead
  // of changing the list being walked.
  immediate.swap(immediate_);
  for (const auto& req : immediate) {
    if (req.BuildIndex < 0 || req.BuildIndex >= SceneCountInBuild()) {
      Failed("no scene with build index " + std::to_string(req.BuildIndex));
      continue;
    }
    try {
      auto tree = assets_.LoadScene(assets_.BuildList()[static_cast<size_t>(req.BuildIndex)]);
      OpenTree(tree, req.BuildIndex, req.Mode);
    } catch (const LoadError& e) {
      Failed(e.what());
    }
  }

  int64_t frame = engine_.GetTime().FrameCount;
  // Walked by index with a copied pointer, because opening a scene may start another load and make
  // the vector reallocate.
  for (size_t i = 0; i < loads_.size(); ++i) {
    auto op = loads_[i];
    if (op->failed_) continue;
    // A load started in frame 10 is waited for from frame 11 on, not within frame 10 itself.
    if (deterministic_ && op->startFrame_ < frame && op->worker_.joinable()) op->worker_.join();
#if !ROADGUNNER_LOADER_THREAD
    if (!op->parsed_ && op->startFrame_ < frame) Parse(*op, assets_, op->file_);
#endif
    if (!op->parsed_) {
      op->progress_ = op->loaderProgress_.load();
      continue;
    }
    if (op->worker_.joinable()) op->worker_.join();
    op->progress_ = op->loaderProgress_.load();
    std::shared_ptr<const ObjectTree> tree;
    {
      std::lock_guard lock(op->mutex_);
      tree = op->tree_;
      if (!tree) {
        op->failed_ = true;
        Failed(op->error_);
        continue;
      }
    }
    auto mode = static_cast<LoadMode>(op->mode_);
    // A held load stays in loads_ and is looked at again on each call. Additive loads ignore the
    // hold, since they replace nothing.
    if (mode == LoadMode::Single && !op->allowActivation_) continue;
    OpenTree(tree, op->buildIndex_, mode);
    op->progress_ = 1.0f;
    op->done_ = true;
  }
  std::erase_if(loads_, [](const auto& op) { return op->done_ || op->failed_; });

  std::vector<std::shared_ptr<AsyncOperation>> unloads;
  unloads.swap(unloads_);
  for (auto& op : unloads) {
    // With several open scenes of one name, the one opened first is unloaded.
    auto it = std::find_if(loaded_.begin(), loaded_.end(),
                           [&](const SceneInfo& s) { return s.Name == op->unloadName_; });
    if (it == loaded_.end()) {
      // Logged directly rather than through Failed, so a wrong name does not count as a load
      // failure.
      engine_.GetLog().Error("Scene unload failed: no open scene \"" + op->unloadName_ + "\"");
      op->failed_ = true;
      continue;
    }
    int id = it->Id;
    engine_.GetWorld().DestroyScene(id);
    engine_.FreeDestroyedNow();
    loaded_.erase(it);
    // The most recently opened remaining scene takes over: with 1, 2 and 3 open and 1 active,
    // unloading 1 activates 3. With none left the id is -1, and the next scene opened becomes
    // active.
    if (id == activeId_) SetActive(loaded_.empty() ? -1 : loaded_.back().Id);
    op->progress_ = 1.0f;
    op->done_ = true;
  }
}
