#pragma once

#include <algorithm>
#include <array>
#include <deque>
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
  SceneObject* Resolve(ObjectHandle handle) const {
    if (handle.Generation == 0 || handle.Slot >= slots_.size()) return nullptr;
    const Slot& s = slots_[handle.Slot];
    return s.Generation == handle.Generation && s.Live ? s.Object.get() : nullptr;
  }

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
  const std::vector<SceneObject*>& Objects() const { return objects_.Items; }
  size_t ObjectCount() const { return objects_.Items.size(); }

  /// The scripts with an OnFrame, respectively an OnFixedStep, of their own; creation order.
  const std::vector<SceneScript*>& FrameScripts() const { return frameScripts_.Items; }
  const std::vector<SceneScript*>& FixedStepScripts() const { return fixedScripts_.Items; }
  /// From now on, lists every component of type T added, in creation order (destroyed ones until
  /// the frame ends): the engine tracks the kinds it steps, before the first object is made.
  template <class T>
  void Track();
  /// The list of a tracked kind; empty for a kind nobody tracks.
  template <class T>
  const std::vector<T*>& Tracked() const;
  /// Beside each item of Tracked<T>(): the serial of its object.
  template <class T>
  const std::vector<uint64_t>& TrackedSerials() const;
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
  // A list of the world's, in creation order, with the slot of each item's object beside it,
  // so that sweeping out what was destroyed reads the slots, never the items themselves; the
  // tracked kinds' lists keep the serial too, so that a pass that needs an item's object only by
  // name need not visit it. The sweep moves every array from the first item dropped on.
  template <class T, bool WithSerials = false>
  struct Listed {
    std::vector<T*> Items;
    std::vector<uint32_t> Slots;
    std::vector<uint64_t> Serials;  // empty unless WithSerials
    void Add(T* item, const SceneObject& owner) {
      Items.push_back(item);
      Slots.push_back(owner.handle_.Slot);
      if constexpr (WithSerials) Serials.push_back(owner.serial_);
    }
    /// Drops the `count` items whose objects' slots are set in `gone` (one bit a slot); once
    /// all are found, the rest moves up unread. What goes is mostly the oldest, near the front.
    void Sweep(const std::vector<uint64_t>& gone, size_t count) {
      if (count == 0) return;
      const size_t n = Items.size();
      size_t kept = 0, i = 0;
      for (size_t dropped = 0; i < n && dropped < count; ++i) {
        if (gone[Slots[i] >> 6] >> (Slots[i] & 63) & 1) {
          ++dropped;
          continue;
        }
        Items[kept] = Items[i];
        if constexpr (WithSerials) Serials[kept] = Serials[i];
        Slots[kept++] = Slots[i];
      }
      if (kept == i) return;
      MoveUp(Items, i, kept);
      MoveUp(Slots, i, kept);
      if constexpr (WithSerials) MoveUp(Serials, i, kept);
    }
    template <class V>
    static void MoveUp(std::vector<V>& v, size_t from, size_t to) {
      std::copy(v.begin() + static_cast<ptrdiff_t>(from), v.end(),
                v.begin() + static_cast<ptrdiff_t>(to));
      v.resize(v.size() - (from - to));
    }
  };
  struct TrackedList {
    virtual ~TrackedList() = default;
    /// Takes the component if it is of the list's kind.
    virtual bool Offer(Component& component, const SceneObject& owner) = 0;
    virtual void Sweep(const std::vector<uint64_t>& gone, size_t count) = 0;
  };
  template <class T>
  struct TrackedListOf : TrackedList {
    Listed<T, true> List;
    bool Offer(Component& component, const SceneObject& owner) override {
      auto* item = SceneObject::As<T>(&component);
      if (item) List.Add(item, owner);
      return item != nullptr;
    }
    void Sweep(const std::vector<uint64_t>& gone, size_t count) override {
      List.Sweep(gone, count);
    }
  };
  template <class T>
  const Listed<T, true>* FindTracked() const;
  void Mark(SceneObject& object);
  // The lists a component can be in, as indexes of SceneObject's counts: each object counts its
  // components in each, and Mark adds them up, so the end of the frame knows how many to find.
  static constexpr size_t kFrameList = 0, kFixedList = 1, kFirstTracked = 2;
  static constexpr size_t kLists = SceneObject::kWorldLists;

  EngineContext& context_;
  std::vector<Slot> slots_;
  std::vector<uint32_t> freeSlots_;
  uint64_t nextSerial_ = 1;
  Listed<SceneObject> objects_;
  Listed<SceneScript> frameScripts_;
  Listed<SceneScript> fixedScripts_;
  std::vector<std::unique_ptr<TrackedList>> tracked_;
  std::array<size_t, kLists> goneIn_{};
  std::vector<PendingStart> pendingStarts_;
  std::unordered_map<std::string, std::vector<SceneObject*>> tagged_;
  std::vector<SceneObject*> doomed_;
  // The slots of the doomed, one bit each, while the end of the frame sweeps the lists: a few
  // kilobytes that stay in the nearest cache, where the slot table is read out of order.
  std::vector<uint64_t> gone_;
  std::deque<Delayed> delayedInOrder_;  // sorted on (Due, Order): each came due no sooner
  std::vector<Delayed> delayed_;        // the others: a heap, soonest on top
  uint64_t delayedOrder_ = 0;
  std::vector<Delayed> due_;
};

template <class T>
void World::Track() {
  for (const auto& list : tracked_)
    if (dynamic_cast<const TrackedListOf<T>*>(list.get())) return;
  if (kFirstTracked + tracked_.size() >= kLists)
    throw std::logic_error("World::Track: too many tracked kinds");
  tracked_.push_back(std::make_unique<TrackedListOf<T>>());
}

template <class T>
const World::Listed<T, true>* World::FindTracked() const {
  for (const auto& list : tracked_)
    if (const auto* of = dynamic_cast<const TrackedListOf<T>*>(list.get())) return &of->List;
  return nullptr;
}

template <class T>
const std::vector<T*>& World::Tracked() const {
  if (const auto* list = FindTracked<T>()) return list->Items;
  static const std::vector<T*> none;
  return none;
}

template <class T>
const std::vector<uint64_t>& World::TrackedSerials() const {
  if (const auto* list = FindTracked<T>()) return list->Serials;
  static const std::vector<uint64_t> none;
  return none;
}
