#pragma once

#include "ObjectHandle.h"

class SceneObject;
class World;

/// A reference to a scene object that may be destroyed: it reads as none from the moment the
/// object is destroyed. Keep these, never raw pointers, across hooks and frames.
class ObjectRef {
 public:
  ObjectRef() = default;
  ObjectRef(World* world, ObjectHandle handle) : world_(world), handle_(handle) {}

  SceneObject* Get() const;
  SceneObject* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  ObjectHandle Handle() const { return handle_; }
  bool operator==(const ObjectRef& o) const { return handle_ == o.handle_ && world_ == o.world_; }
  void Reset() { *this = ObjectRef(); }

 private:
  World* world_ = nullptr;
  ObjectHandle handle_;
};
