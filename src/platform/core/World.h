#pragma once

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ObjectTree.h"
#include "SceneObject.h"

class Engine;
class EngineContext;
class SceneScript;

/// Owns every scene object. Objects are found by handle, name or tag; destruction is deferred to
/// one point at the end of the frame, and a destroyed object reads as none from the moment
/// Destroy is called.
class World {
 public:
  explicit World(EngineContext& context) : context_(context) {}
  World(const World&) = delete;
  World& operator=(const World&) = delete;
  ~World();

  Engine& GetEngine() const;
  EngineContext& GetContext() const { return context_; }

  /// The live object a handle names; null once it is destroyed (even before it is freed).
  SceneObject* Resolve(ObjectHandle handle) const;

  SceneObject& CreateObject(std::string name, int sceneId, SceneObject* parent = nullptr);
  /// Builds every top object of `tree` (or only `root`) into `sceneId`, binds fields, plays the
  /// audio that plays on awake and calls OnCreated of the new scripts, in file order.
  /// Returns the first new top object. `at` places the top object before any hook runs.
  struct Placement {
    Vector3 Position;
    float Rotation = 0.0f;
  };
  SceneObject* Instantiate(const ObjectTree& tree, int sceneId, int root = -1,
                           const Placement* at = nullptr);

  void Destroy(SceneObject& object);
  /// Destroys the object once `delaySeconds` of game time have passed.
  void Destroy(SceneObject& object, float delaySeconds);
  /// Every object of a scene, at once.
  void DestroyScene(int sceneId);
  /// Marks the delayed destructions that are due; call before FreeDestroyed.
  void ExpireDelayed(double gameTime);
  /// Frees the destroyed objects: the end-of-frame step.
  void FreeDestroyed();
  /// Moves a top object and its children to another scene (the one that survives scene changes).
  void MoveToScene(SceneObject& object, int sceneId);

  /// A shown object by name, or by a path from a top object ("Canvas/Bar").
  SceneObject* Find(std::string_view nameOrPath) const;
  /// Shown objects with the tag, in creation order.
  SceneObject* FindWithTag(const std::string& tag) const;
  std::vector<SceneObject*> FindObjectsWithTag(const std::string& tag) const;
  /// The object at a path of one scene ("Canvas/TabBar/ShopButton"): at each step the first
  /// object of that name (top objects in creation order, children in child order). Hidden
  /// objects count; destroyed ones do not.
  SceneObject* FindInScene(int sceneId, std::string_view path) const;
  std::vector<SceneObject*> RootObjects(int sceneId) const;
  /// Every live object in creation order (includes hidden ones).
  const std::vector<SceneObject*>& Objects() const { return objects_; }
  size_t ObjectCount() const { return objects_.size(); }

  /// Every script in creation order; may hold scripts of destroyed objects until the frame ends.
  const std::vector<SceneScript*>& Scripts() const { return scripts_; }
  /// The scripts with an OnFrame, respectively an OnFixedStep, of their own; creation order.
  const std::vector<SceneScript*>& FrameScripts() const { return frameScripts_; }
  const std::vector<SceneScript*>& FixedStepScripts() const { return fixedScripts_; }
  /// From now on, lists every component of type T added, in creation order (destroyed ones until
  /// the frame ends): the engine tracks the kinds it steps, before the first object is made.
  template <class T>
  void Track();
  /// The list of a tracked kind; empty for a kind nobody tracks.
  template <class T>
  const std::vector<T*>& Tracked() const;
  /// Marks a script as started.
  void MarkStarted(SceneScript& script);

  /// Scripts waiting for OnStarted. The engine starts them and removes them.
  struct PendingStart {
    ObjectRef Object;
    SceneScript* Script;
  };
  std::vector<PendingStart>& PendingStarts() { return pendingStarts_; }

  // Called by SceneObject.
  void RetagObject(SceneObject& object, const std::string& from, const std::string& to);
  void Reparent(SceneObject& object, SceneObject* parent);
  void OnComponentAdded(SceneObject& object, Component& component);

 private:
  struct Slot {
    std::unique_ptr<SceneObject> Object;
    uint32_t Generation = 1;
    // Mirrors the object's state so that resolving a handle never touches the object itself.
    bool Live = false;
  };
  struct Delayed {
    ObjectRef Object;
    double Due;
    uint64_t Order;  // of the Destroy call: due ones are marked in that order
    // A min-heap on (Due, Order).
    bool operator<(const Delayed& o) const { return Due != o.Due ? Due > o.Due : Order > o.Order; }
  };
  struct TrackedList {
    virtual ~TrackedList() = default;
    /// Takes the component if it is of the list's kind.
    virtual bool Offer(Component& component) = 0;
    /// Drops the `gone` items that were destroyed.
    virtual void DropDestroyed(size_t gone) = 0;
  };
  template <class T>
  struct TrackedListOf : TrackedList {
    std::vector<T*> Items;
    bool Offer(Component& component) override {
      auto* item = SceneObject::As<T>(&component);
      if (item) Items.push_back(item);
      return item != nullptr;
    }
    void DropDestroyed(size_t gone) override {
      DropIf(
          Items, [](const T* item) { return item->Gone(); }, gone);
    }
  };
  void Mark(SceneObject& object);
  void Gone(Component& component);
  /// erase_if of the `count` items that are gone, over a list of pointers whose blocks lie in
  /// no useful order: each block is asked for some places ahead, so the waits overlap, and once
  /// all are found the rest moves up unread. What goes is mostly the oldest, near the front.
  template <class T, class Gone>
  static void DropIf(std::vector<T*>& list, Gone gone, size_t count) {
    constexpr size_t kAhead = 16;
    T** items = list.data();
    const size_t n = list.size();
    size_t kept = 0, i = 0;
    for (size_t dropped = 0; i < n && dropped < count; ++i) {
      if (i + kAhead < n) __builtin_prefetch(items[i + kAhead]);
      if (gone(items[i]))
        ++dropped;
      else
        items[kept++] = items[i];
    }
    if (kept == i) return;
    std::copy(items + i, items + n, items + kept);
    list.resize(kept + (n - i));
  }
  // Which of the world's lists a component is in, as bits of Component's list mask; Mark counts
  // the gone ones of each, so that the end of the frame knows how many to look for.
  static constexpr size_t kScriptList = 0, kFrameList = 1, kFixedList = 2, kFirstTracked = 3;
  static constexpr size_t kListBits = 8;

  EngineContext& context_;
  std::vector<Slot> slots_;
  std::vector<uint32_t> freeSlots_;
  uint64_t nextSerial_ = 1;
  std::vector<SceneObject*> objects_;
  std::vector<SceneScript*> scripts_;
  std::vector<SceneScript*> frameScripts_;
  std::vector<SceneScript*> fixedScripts_;
  std::vector<std::unique_ptr<TrackedList>> tracked_;
  std::array<size_t, kListBits> goneIn_{};
  std::vector<PendingStart> pendingStarts_;
  std::unordered_map<std::string, std::vector<SceneObject*>> tagged_;
  std::vector<SceneObject*> doomed_;
  std::vector<Delayed> delayed_;  // a heap, soonest on top
  uint64_t delayedOrder_ = 0;
  std::vector<Delayed> due_;
};

template <class T>
void World::Track() {
  for (const auto& list : tracked_)
    if (dynamic_cast<const TrackedListOf<T>*>(list.get())) return;
  if (kFirstTracked + tracked_.size() >= kListBits)
    throw std::logic_error("World::Track: too many tracked kinds");
  tracked_.push_back(std::make_unique<TrackedListOf<T>>());
}

template <class T>
const std::vector<T*>& World::Tracked() const {
  for (const auto& list : tracked_)
    if (const auto* of = dynamic_cast<const TrackedListOf<T>*>(list.get())) return of->Items;
  static const std::vector<T*> none;
  return none;
}
