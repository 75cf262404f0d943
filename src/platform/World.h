#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ObjectTree.h"
#include "SceneObject.h"

class AudioSource;
class Body2D;
class Collider2D;
class Engine;
class SceneScript;

/// Owns every scene object. Objects are found by handle, name or tag; destruction is deferred to
/// one point at the end of the frame, and a destroyed object reads as none from the moment
/// Destroy is called.
class World {
 public:
  explicit World(Engine& engine) : engine_(engine) {}
  World(const World&) = delete;
  World& operator=(const World&) = delete;
  ~World();

  Engine& GetEngine() const { return engine_; }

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
  std::vector<SceneObject*> RootObjects(int sceneId) const;
  /// Every live object in creation order (includes hidden ones).
  const std::vector<SceneObject*>& Objects() const { return objects_; }
  size_t ObjectCount() const { return objects_.size(); }

  /// Every script in creation order; may hold scripts of destroyed objects until the frame ends.
  const std::vector<SceneScript*>& Scripts() const { return scripts_; }
  /// The scripts with an OnFrame, respectively an OnFixedStep, of their own; creation order.
  const std::vector<SceneScript*>& FrameScripts() const { return frameScripts_; }
  const std::vector<SceneScript*>& FixedStepScripts() const { return fixedScripts_; }
  /// Components the engine steps, in creation order (destroyed ones until the frame ends).
  const std::vector<Body2D*>& Bodies() const { return bodies_; }
  const std::vector<Collider2D*>& Colliders() const { return colliders_; }
  const std::vector<AudioSource*>& AudioSources() const { return audio_; }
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
  };
  struct Delayed {
    ObjectRef Object;
    double Due;
  };
  void Mark(SceneObject& object);

  Engine& engine_;
  std::vector<Slot> slots_;
  std::vector<uint32_t> freeSlots_;
  uint64_t nextSerial_ = 1;
  std::vector<SceneObject*> objects_;
  std::vector<SceneScript*> scripts_;
  std::vector<SceneScript*> frameScripts_;
  std::vector<SceneScript*> fixedScripts_;
  std::vector<Body2D*> bodies_;
  std::vector<Collider2D*> colliders_;
  std::vector<AudioSource*> audio_;
  std::vector<PendingStart> pendingStarts_;
  std::unordered_map<std::string, std::vector<SceneObject*>> tagged_;
  std::vector<SceneObject*> doomed_;
  std::vector<Delayed> delayed_;
};
