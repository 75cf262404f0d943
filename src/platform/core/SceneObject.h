#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "BlockPool.h"
#include "Component.h"
#include "ObjectRef.h"
#include "Transform.h"

class Engine;
class SceneScript;
class World;

/// An object of a scene: a name, a tag, shown or hidden, a transform, components and children.
/// Owned by the World; hold an ObjectRef, not a pointer, across hooks.
class SceneObject : private Transform {
 public:
  SceneObject(World& world, ObjectHandle handle, uint64_t serial, int sceneId);
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;

  // The pool gives a block this size whole cache lines, so the object's head is one line.
  static void* operator new(size_t size) { return BlockPool::SceneAllocate(size); }
  static void operator delete(void* block, size_t size) { BlockPool::SceneFree(block, size); }

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag);
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int Layer = 0;

  /// Shown or hidden. A hidden object, and everything under it, runs no hooks and is not drawn.
  bool ActiveSelf() const { return active_; }
  bool ActiveInHierarchy() const;
  void SetActive(bool active);

  Transform& GetTransform() { return *this; }
  const Transform& GetTransform() const { return *this; }

  SceneObject* Parent() const { return parent_; }
  const std::vector<SceneObject*>& Children() const { return children_; }
  /// A descendant by a path of names ("Gun/Spawn0"); null when there is none.
  SceneObject* FindChild(std::string_view path) const;
  /// Moves this object under `parent` (null: to the top), keeping its world position,
  /// rotation and, as far as it can, its scale.
  void SetParent(SceneObject* parent);

  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = As<T>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = As<T>(c.get())) out.push_back(t);
    return out;
  }
  /// The component as a T, or null. A final class is told by its type alone, without the
  /// search of the class tree that a cast makes (lookups by kind run for every object, often).
  template <class T>
  static T* As(Component* c) {
    if constexpr (std::is_final_v<T>)
      return typeid(*c) == typeid(T) ? static_cast<T*>(c) : nullptr;
    else if constexpr (std::is_same_v<T, SceneScript>)
      return c->AsScript();
    else
      return dynamic_cast<T*>(c);
  }
  /// Attaches a component; scripts are attached through the World so that they get their hooks.
  Component& AddComponent(std::unique_ptr<Component> component);
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    return static_cast<T&>(AddComponent(std::make_unique<T>(std::forward<Args>(args)...)));
  }
  using ComponentList =
      std::vector<std::unique_ptr<Component>, SceneAllocator<std::unique_ptr<Component>>>;
  const ComponentList& Components() const { return components_; }
  /// Ask for the object's lines, its component array, and its scripts' first lines, ahead of
  /// their use: each once what leads to it has come.
  void PrefetchWhole() const;
  void PrefetchComponentArray() const;
  void PrefetchScripts() const;
  /// Calls `f` with each of the object's scripts, in the order they were added, without
  /// reading its other components.
  template <class F>
  void ForEachScript(F&& f) const {
    if (scanForScripts_) {
      for (const auto& c : components_)
        if (SceneScript* s = c->AsScript()) f(*s);
      return;
    }
    for (uint64_t bits = scriptSlots_; bits != 0; bits &= bits - 1)
      f(*components_[static_cast<size_t>(std::countr_zero(bits))]->AsScript());
  }

  ObjectRef Ref() const;
  ObjectHandle Handle() const { return handle_; }
  /// Creation order; the engine's order for hooks and tag lookups.
  uint64_t Serial() const { return serial_; }
  int SceneId() const { return sceneId_; }
  /// Destroy was called: the object reads as none and runs no more hooks, but its memory lasts
  /// until the end of the frame so that the hook that destroyed it can finish.
  bool IsDestroyed() const { return destroyed_; }
  bool AllScriptsStarted() const { return unstarted_ == 0; }

  World& GetWorld() const { return world_; }
  /// The lists of components the world keeps (the two hook lists, tracked kinds), at most.
  static constexpr size_t kWorldLists = 8;
  Engine& GetEngine() const;

 private:
  friend class Transform;
  friend class World;

  // What every pass, a script's engine lookups and a handle read come first, with the
  // transform and Layer, in the block's first 64 bytes; then what destroying and freeing the
  // object read, in the second; names last.
  bool active_ = true;
  bool destroyed_ = false;
  // Scripts not yet started: the object joins the triggers only once they all have.
  int unstarted_ = 0;
  World& world_;
  SceneObject* parent_ = nullptr;
  ObjectHandle handle_;
  ComponentList components_;
  std::vector<SceneObject*> children_;
  // How many of its components are in each of the world's lists.
  std::array<uint16_t, kWorldLists> listed_{};
  uint64_t serial_;
  int sceneId_;
  std::string name_;
  std::string tag_;
  // Which of the first 64 components are scripts; past them, every component is asked.
  uint64_t scriptSlots_ = 0;
  bool scanForScripts_ = false;
};
