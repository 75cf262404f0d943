#pragma once

#include "Component.h"
#include "SceneObject.h"

/// A component of its holder's own object, for the scripts whose every frame reaches one (a
/// shot's body). The holder lives exactly as long as that object, so the component is there
/// whenever the holder is; like a ComponentRef it reads as none once the object is destroyed,
/// but it needs no slot table to say so. It cannot be copied out of its holder.
template <class T>
class OwnComponent {
 public:
  OwnComponent() = default;
  OwnComponent(const OwnComponent&) = delete;
  OwnComponent& operator=(const OwnComponent&) = delete;

  /// Takes the first T of the holder's object; none if it has none.
  void Bind(const Component& holder) { component_ = holder.Object().GetComponent<T>(); }

  T* Get() const {
    return component_ && !component_->Object().IsDestroyed() ? component_ : nullptr;
  }
  T* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }

 private:
  T* component_ = nullptr;
};
