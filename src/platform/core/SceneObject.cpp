/*
 * Keeps one object's own state and its place in the tree, and tells the World of each new tag,
 * parent or component. Whether an object is shown depends on its ancestors, so that is worked out
 * on each call, not stored. The prefetch methods form a chain: the object's lines, then its
 * component array, then its scripts, each step reading what the one before asked for.
 */
#include "SceneObject.h"

#include <algorithm>

#include "Prefetch.h"
#include "World.h"

// The compilers lay the fields out in order; offsetof on a class with a base and references is
// theirs to answer, and they do.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
SceneObject::SceneObject(World& world, ObjectHandle handle, uint64_t serial, int sceneId)
    : world_(world), handle_(handle), serial_(serial), sceneId_(sceneId) {
  static_assert(sizeof(SceneObject) > kCacheLine / 2, "the pool gives the object whole lines");
  static_assert(offsetof(SceneObject, Layer) + sizeof(Layer) <= kCacheLine &&
                    offsetof(SceneObject, handle_) + sizeof(handle_) <= kCacheLine,
                "what every pass and a handle read (the transform, Layer, shown and destroyed, "
                "the world, the parent, the handle) lies in the object's first line");
  // (With 4-byte pointers, the browser's, the first line holds some of the second's too.)
  static_assert((sizeof(void*) < 8 || offsetof(SceneObject, components_) >= kCacheLine) &&
                    offsetof(SceneObject, listed_) + sizeof(listed_) <= 2 * kCacheLine,
                "what destroying and freeing read (components, children, list counts) lies in "
                "the second line");
}
#pragma GCC diagnostic pop

void SceneObject::SetTag(std::string tag) {
  if (tag == tag_) return;
  // The World is told while tag_ still holds the old tag; moving the new one in first would lose
  // the name it was listed under.
  world_.RetagObject(*this, tag_, tag);
  tag_ = std::move(tag);
}

bool SceneObject::ActiveInHierarchy() const {
  for (const SceneObject* o = this; o; o = o->parent_)
    if (!o->active_) return false;
  return true;
}

void SceneObject::SetActive(bool active) {
  if (active == active_) return;
  // Only this object's own flag changes; children keep theirs, so showing a parent again leaves a
  // child hidden by itself hidden.
  active_ = active;
}

SceneObject* SceneObject::FindChild(std::string_view path) const {
  const SceneObject* at = this;
  while (!path.empty() && at) {
    size_t slash = path.find('/');
    std::string_view name = path.substr(0, slash);
    const SceneObject* next = nullptr;
    // The first living child of that name is taken, with no going back: if a later namesake holds
    // the rest of the path, the result is still null.
    for (SceneObject* c : at->children_)
      if (!c->destroyed_ && c->name_ == name) {
        next = c;
        break;
      }
    at = next;
    // "Gun/Spawn0" has its slash at 3, so "Gun" is sought first and "Spawn0" remains; without a
    // slash the path becomes empty and the loop ends.
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  // An empty path never leaves this object, and gives null rather than the object itself.
  return const_cast<SceneObject*>(at == this ? nullptr : at);
}

void SceneObject::SetParent(SceneObject* parent) {
  if (parent == parent_ || parent == this) return;
  // World values are read before the move, since they are reckoned through the old parent.
  Vector3 pos = GetTransform().Position();
  float rot = GetTransform().Rotation();
  Vector3 scale = GetTransform().LossyScale();
  world_.Reparent(*this, parent);
  Vector3 parentScale = parent ? parent->GetTransform().LossyScale() : Vector3{1, 1, 1};
  // A world scale of 2 under a parent of 4 becomes a local 0.5; a parent axis of 0 gives 0 instead
  // of a division by zero.
  auto div = [](float a, float b) { return b == 0.0f ? 0.0f : a / b; };
  GetTransform().LocalScale = {div(scale.x, parentScale.x), div(scale.y, parentScale.y),
                               div(scale.z, parentScale.z)};
  GetTransform().SetRotation(rot);
  GetTransform().SetPosition(pos);
}

Component& SceneObject::AddComponent(std::unique_ptr<Component> component) {
  component->owner_ = this;
  components_.push_back(std::move(component));
  Component& added = *components_.back();
  world_.OnComponentAdded(*this, added);
  return added;
}

void SceneObject::PrefetchWhole() const {
  const auto* at = reinterpret_cast<const char*>(this);
  for (size_t line = 0; line < sizeof(SceneObject); line += kCacheLine) Prefetch(at + line);
}

void SceneObject::PrefetchComponentArray() const { Prefetch(components_.data()); }

void SceneObject::PrefetchScripts() const {
  if (scanForScripts_) return;
  // Each round clears the lowest set bit: for 0b1010, slot 1 is fetched, then slot 3.
  for (uint64_t bits = scriptSlots_; bits != 0; bits &= bits - 1)
    Prefetch(components_[static_cast<size_t>(std::countr_zero(bits))].get());
}

ObjectRef SceneObject::Ref() const { return ObjectRef(&world_, handle_); }

Engine& SceneObject::GetEngine() const { return world_.GetEngine(); }
