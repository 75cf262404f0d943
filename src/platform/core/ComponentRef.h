#pragma once

#include "ObjectRef.h"

/// A component of an object that may be destroyed; none once the object is. Components live
/// exactly as long as their object, so the pointer is safe whenever the object is alive.
template <class T>
class ComponentRef {
 public:
  ComponentRef() = default;
  ComponentRef(ObjectRef object, T* component) : object_(object), component_(component) {}

  T* Get() const { return object_.Get() && component_ ? component_ : nullptr; }
  T* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  SceneObject* Object() const { return component_ ? object_.Get() : nullptr; }
  bool operator==(const ComponentRef& o) const { return Get() == o.Get(); }

 private:
  ObjectRef object_;
  T* component_ = nullptr;
};
