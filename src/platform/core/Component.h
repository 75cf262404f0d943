#pragma once

#include <cstddef>
#include <memory>

#include "BlockPool.h"

class SceneObject;
class SceneScript;

/// Something attached to a scene object. Components are created with their object and go with it.
class Component {
 public:
  virtual ~Component() = default;

  // Components live in the scene's pool, near their kind, for the passes that visit them all.
  static void* operator new(size_t size) { return BlockPool::SceneAllocate(size); }
  static void operator delete(void* block, size_t size) { BlockPool::SceneFree(block, size); }

  SceneObject& Object() const { return *owner_; }
  /// False only for a component not yet attached (a template's prototype).
  bool HasObject() const { return owner_ != nullptr; }

  /// A copy for a new instance of a template or scene; scripts are made from their class instead.
  virtual std::unique_ptr<Component> Clone() const { return nullptr; }
  /// Once its instantiation is built and bound, before any script's OnCreated: a component's
  /// own start (audio that plays on awake).
  virtual void OnInstantiated() {}
  /// The component as a script, or null. Finding an object's scripts asks this of each of its
  /// components, and a failed cast to a class that is not final walks the class tree.
  virtual SceneScript* AsScript() { return nullptr; }

 private:
  friend class SceneObject;
  SceneObject* owner_ = nullptr;

 public:
  // Last, so that a derived class's first small fields fill the padding after it.
  bool Enabled = true;
};

/// Clone() for a copyable component type.
template <class Derived>
class CopyableComponent : public Component {
 public:
  std::unique_ptr<Component> Clone() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }
};
