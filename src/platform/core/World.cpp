/*
 * Creates, finds and destroys scene objects, and keeps the lists the engine walks each frame.
 * Destruction takes two steps: Mark flags an object and its children, so handles and searches stop
 * finding them, and FreeDestroyed later unhooks them from the lists and releases the memory.
 * Between the two, pointers to a destroyed object stay valid, which the loops here rely on. The
 * counts kept by OnComponentAdded and summed by Mark tell each sweep how many entries to drop, so
 * they must match the lists exactly. Call ExpireDelayed before FreeDestroyed, so that delayed
 * destructions that are due go in the same pass.
 */
#include "World.h"

#include <algorithm>

#include "EngineContext.h"
#include "Prefetch.h"
#include "SceneScript.h"
#include "ScriptClass.h"
#include "Time.h"

World::~World() {
  // Scripts' destructors may look at other objects; free children before parents, newest first.
  for (auto it = objects_.Items.rbegin(); it != objects_.Items.rend(); ++it)
    (*it)->destroyed_ = true;
  // With Live off, Resolve gives null for every handle, so a destructor that follows one during
  // the teardown gets nothing instead of a half-freed object.
  for (auto& s : slots_) s.Live = false;
  frameScripts_ = {};
  fixedScripts_ = {};
  tracked_.clear();
  objects_ = {};
  tagged_.clear();
  for (auto& s : slots_) s.Object.reset();
}

// Defined here because the header only forward-declares EngineContext.
Engine& World::GetEngine() const { return context_.GetEngine(); }

// A parent decides the scene: `sceneId` counts only for a top object. Serials only grow and
// objects are appended, which is what keeps objects_ in creation order.
SceneObject& World::CreateObject(std::string name, int sceneId, SceneObject* parent) {
  uint32_t slot;
  if (!freeSlots_.empty()) {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    slot = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  // Taken only after the slot exists, since growing slots_ moves its elements. The objects
  // themselves sit behind unique_ptr and keep their addresses.
  Slot& s = slots_[slot];
  s.Object = std::make_unique<SceneObject>(*this, ObjectHandle{slot, s.Generation}, nextSerial_++,
                                           parent ? parent->sceneId_ : sceneId);
  s.Live = true;
  SceneObject& o = *s.Object;
  o.name_ = std::move(name);
  if (parent) {
    o.parent_ = parent;
    parent->children_.push_back(&o);
  }
  objects_.Add(&o, o);
  return o;
}

// Works in passes over the same pre-order list: create everything, run setters and bindings, then
// OnInstantiated, then OnCreated. A later pass can therefore count on the earlier ones being
// complete for the whole tree.
SceneObject* World::Instantiate(const ObjectTree& tree, int sceneId, int root,
                                const Placement* at) {
  std::vector<SceneObject*> made(tree.Nodes.size(), nullptr);
  std::vector<int> order;
  // Pre-order of the requested tops and their descendants.
  std::vector<int> stack;
  if (root >= 0) {
    stack.push_back(root);
  } else {
    // Pushed in reverse because the stack pops the last one first. With tops 0 and 3, and 1 and 2
    // under 0, the order comes out as 0, 1, 2, 3.
    for (auto it = tree.Roots.rbegin(); it != tree.Roots.rend(); ++it) stack.push_back(*it);
  }
  while (!stack.empty()) {
    int n = stack.back();
    stack.pop_back();
    order.push_back(n);
    const auto& kids = tree.Nodes[static_cast<size_t>(n)].Children;
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
  }

  std::vector<std::pair<SceneScript*, const ObjectDef::Script*>> scripts;
  for (int n : order) {
    const ObjectDef& def = tree.Nodes[static_cast<size_t>(n)];
    // Pre-order guarantees that a parent inside the built part is already made. When `root` is
    // itself a child in the tree, its parent's entry is still null, so it becomes a top object.
    SceneObject* parent = def.Parent >= 0 ? made[static_cast<size_t>(def.Parent)] : nullptr;
    SceneObject& o = CreateObject(def.Name, sceneId, parent);
    made[static_cast<size_t>(n)] = &o;
    o.active_ = def.Active;
    o.Layer = def.Layer;
    if (!def.Tag.empty()) o.SetTag(def.Tag);
    o.GetTransform().LocalPosition = def.Position;
    o.GetTransform().LocalRotation = def.Rotation;
    o.GetTransform().LocalScale = def.Scale;
    // Only the first top object is placed; with several tops the others keep their own positions.
    // Scale stays as defined.
    if (at && n == order.front()) {
      o.GetTransform().LocalPosition = at->Position;
      o.GetTransform().LocalRotation = at->Rotation;
    }
    o.components_.reserve(def.Prototypes.size() + def.Scripts.size());
    for (const auto& p : def.Prototypes) o.AddComponent(p->Clone());
    for (const auto& s : def.Scripts) {
      std::unique_ptr<SceneScript> script = s.Class->Make();
      // Set before AddComponent, because OnComponentAdded picks the script's lists by its class,
      // and a script without one goes into both.
      script->class_ = s.Class;
      SceneScript* raw = script.get();
      o.AddComponent(std::move(script));
      scripts.push_back({raw, &s});
    }
  }
  BindContext bind(made);
  for (auto& [script, def] : scripts)
    for (const auto& set : def->Setters) set(*script, bind);
  for (int n : order)
    for (const auto& b : tree.Nodes[static_cast<size_t>(n)].Bindings)
      b(*made[static_cast<size_t>(n)], bind);
  for (int n : order) {
    // By index, and only those made here: a component's start may add others.
    const auto& components = made[static_cast<size_t>(n)]->components_;
    for (size_t k = 0, count = components.size(); k < count; ++k) components[k]->OnInstantiated();
  }
  // An earlier hook may have destroyed this script's object. Reading the flag is still valid, as
  // memory is released only in FreeDestroyed.
  for (auto& [script, def] : scripts)
    if (!script->Object().destroyed_) script->OnCreated();
  return order.empty() ? nullptr : made[static_cast<size_t>(order.front())];
}

void World::Mark(SceneObject& object) {
  // Keeps each object in doomed_ once and its counts added once; a second pass would make the
  // sweeps look for entries that do not exist.
  if (object.destroyed_) return;
  object.destroyed_ = true;
  slots_[object.handle_.Slot].Live = false;
  for (size_t k = 0; k < kLists; ++k) goneIn_[k] += object.listed_[k];
  doomed_.push_back(&object);
  for (SceneObject* c : object.children_) Mark(*c);
}

void World::Destroy(SceneObject& object) { Mark(object); }

void World::Destroy(SceneObject& object, float delaySeconds) {
  if (delaySeconds <= 0.0f) {
    Mark(object);
    return;
  }
  // The order number records the call, so delays that expire together are still marked in the
  // order they were asked for.
  const Delayed d{object.Ref(), context_.GetTime().GameTime + delaySeconds, delayedOrder_++};
  // Most delays are alike (effects go after a second), so most arrive in due order: those
  // queue at the back, and only the rest pay for the heap's scattered reads.
  if (delayedInOrder_.empty() || !(d.Due < delayedInOrder_.back().Due)) {
    delayedInOrder_.push_back(d);
    return;
  }
  delayed_.push_back(d);
  std::push_heap(delayed_.begin(), delayed_.end());
}

void World::DestroyScene(int sceneId) {
  // Mark takes the descendants along, so top objects are enough. It leaves objects_ unchanged,
  // which makes marking inside this loop possible.
  for (SceneObject* o : objects_.Items)
    if (o->sceneId_ == sceneId && !o->parent_) Mark(*o);
}

void World::ExpireDelayed(double gameTime) {
  // Only the due ones are looked at; one whose object went earlier just leaves when due.
  due_.clear();
  // The small tolerance absorbs rounding: a delay due at 2.0 already expires at 1.99999995.
  while (!delayedInOrder_.empty() && !(gameTime + 1e-7 < delayedInOrder_.front().Due)) {
    due_.push_back(delayedInOrder_.front());
    delayedInOrder_.pop_front();
  }
  while (!delayed_.empty() && !(gameTime + 1e-7 < delayed_.front().Due)) {
    std::pop_heap(delayed_.begin(), delayed_.end());
    due_.push_back(delayed_.back());
    delayed_.pop_back();
  }
  // Queue and heap each deliver by due time; sorting by order number merges them into the order of
  // the Destroy calls.
  std::sort(due_.begin(), due_.end(),
            [](const Delayed& a, const Delayed& b) { return a.Order < b.Order; });
  for (size_t i = 0; i < due_.size(); ++i) {
    if (SceneObject* o = due_[i].Object.Get()) Mark(*o);
  }
}

void World::FreeDestroyed() {
  if (doomed_.empty()) return;
  std::vector<SceneObject*> doomed;
  // Emptied first, so anything a destructor marks below collects in doomed_ for the next call.
  doomed.swap(doomed_);
  gone_.resize((slots_.size() + 63) / 64);
  // Before the lists are swept, which would push the objects' lines out again: what unhooks
  // each object from its tag and its parent.
  for (size_t i = 0; i < doomed.size(); ++i) {
    SceneObject* o = doomed[i];
    // One bit a slot: slot 70 sets bit 6 of word 1.
    gone_[o->handle_.Slot >> 6] |= uint64_t{1} << (o->handle_.Slot & 63);
    if (!o->tag_.empty()) {
      auto& list = tagged_[o->tag_];
      list.erase(std::remove(list.begin(), list.end(), o), list.end());
    }
    // A parent that is going too needs no unhooking, as its child list goes with it.
    if (o->parent_ && !o->parent_->destroyed_) {
      auto& kids = o->parent_->children_;
      kids.erase(std::remove(kids.begin(), kids.end(), o), kids.end());
    }
  }
  frameScripts_.Sweep(gone_, goneIn_[kFrameList]);
  fixedScripts_.Sweep(gone_, goneIn_[kFixedList]);
  for (size_t k = 0; k < tracked_.size(); ++k)
    tracked_[k]->Sweep(gone_, goneIn_[kFirstTracked + k]);
  // Reset before any destructor runs, so that counts from objects marked meanwhile survive until
  // the next sweep.
  goneIn_.fill(0);
  objects_.Sweep(gone_, doomed.size());
  for (const SceneObject* o : doomed) gone_[o->handle_.Slot >> 6] = 0;
  // Children first, so no destructor sees a freed parent. Each object's components are asked
  // for a few objects ahead of their destruction, in three steps: the list, its buffer (a heap
  // block of its own), the components.
  constexpr size_t kAhead = kAheadFree;
  for (size_t i = doomed.size(); i-- > 0;) {
    if (i >= 3 * kAhead) Prefetch(&doomed[i - 3 * kAhead]->components_);
    if (i >= 2 * kAhead) Prefetch(doomed[i - 2 * kAhead]->components_.data());
    if (i >= kAhead)
      for (const auto& c : doomed[i - kAhead]->components_) Prefetch(c.get());
    ObjectHandle h = doomed[i]->handle_;
    Slot& s = slots_[h.Slot];
    s.Object.reset();
    // The new generation makes old handles to this slot stale. Zero is skipped on wrap-around
    // because Resolve reads it as no object.
    if (++s.Generation == 0) s.Generation = 1;
    freeSlots_.push_back(h.Slot);
  }
}

void World::MoveToScene(SceneObject& object, int sceneId) {
  // Climbs to the top first, so passing a child moves its whole tree.
  SceneObject* top = &object;
  while (top->parent_) top = top->parent_;
  std::vector<SceneObject*> stack{top};
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    o->sceneId_ = sceneId;
    for (SceneObject* c : o->children_) stack.push_back(c);
  }
}

SceneObject* World::Find(std::string_view nameOrPath) const {
  size_t slash = nameOrPath.find('/');
  if (slash != std::string_view::npos) {
    std::string_view top = nameOrPath.substr(0, slash);
    // Several top objects may share the name: the search goes on when one lacks the rest of the
    // path or the match is hidden.
    for (SceneObject* o : objects_.Items)
      if (!o->parent_ && !o->destroyed_ && o->name_ == top) {
        SceneObject* found = o->FindChild(nameOrPath.substr(slash + 1));
        if (found && found->ActiveInHierarchy()) return found;
      }
    return nullptr;
  }
  for (SceneObject* o : objects_.Items)
    if (!o->destroyed_ && o->name_ == nameOrPath && o->ActiveInHierarchy()) return o;
  return nullptr;
}

SceneObject* World::FindInScene(int sceneId, std::string_view path) const {
  size_t slash = path.find('/');
  std::string_view top = path.substr(0, slash);
  for (SceneObject* o : objects_.Items)
    if (!o->parent_ && !o->destroyed_ && o->sceneId_ == sceneId && o->name_ == top)
      return slash == std::string_view::npos ? o : o->FindChild(path.substr(slash + 1));
  return nullptr;
}

SceneObject* World::FindWithTag(const std::string& tag) const {
  auto it = tagged_.find(tag);
  if (it == tagged_.end()) return nullptr;
  for (SceneObject* o : it->second)
    if (!o->destroyed_ && o->ActiveInHierarchy()) return o;
  return nullptr;
}

std::vector<SceneObject*> World::FindObjectsWithTag(const std::string& tag) const {
  std::vector<SceneObject*> out;
  auto it = tagged_.find(tag);
  if (it == tagged_.end()) return out;
  for (SceneObject* o : it->second)
    if (!o->destroyed_ && o->ActiveInHierarchy()) out.push_back(o);
  return out;
}

std::vector<SceneObject*> World::RootObjects(int sceneId) const {
  std::vector<SceneObject*> out;
  for (SceneObject* o : objects_.Items)
    if (!o->parent_ && !o->destroyed_ && o->sceneId_ == sceneId) out.push_back(o);
  return out;
}

// The lists must agree with each object's tag_, since FreeDestroyed removes an object only from
// the list of its current tag.
void World::RetagObject(SceneObject& object, const std::string& from, const std::string& to) {
  if (!from.empty()) {
    auto& list = tagged_[from];
    list.erase(std::remove(list.begin(), list.end(), &object), list.end());
  }
  if (to.empty()) return;
  auto& list = tagged_[to];
  // Creation order, so that searches by tag see objects in the engine's order.
  auto at = std::upper_bound(list.begin(), list.end(), &object, [](SceneObject* a, SceneObject* b) {
    return a->serial_ < b->serial_;
  });
  list.insert(at, &object);
}

void World::Reparent(SceneObject& object, SceneObject* parent) {
  if (object.parent_) {
    auto& kids = object.parent_->children_;
    kids.erase(std::remove(kids.begin(), kids.end(), &object), kids.end());
  }
  object.parent_ = parent;
  if (parent) {
    parent->children_.push_back(&object);
    object.sceneId_ = parent->sceneId_;
  }
}

void World::OnComponentAdded(SceneObject& object, Component& component) {
  // Counts an entry for the owner; call it once for each list the component joins.
  auto in = [&](size_t list) {
    ++object.listed_[list];
    // Added to an object already destroyed: it goes with the object.
    if (object.destroyed_) ++goneIn_[list];
  };
  if (auto* script = component.AsScript()) {
    // Scripts made by code rather than from their class may override anything.
    const ScriptClass* cls = script->Class();
    if (!cls || cls->HasOnFrame) {
      frameScripts_.Add(script, object);
      in(kFrameList);
    }
    if (!cls || cls->HasOnFixedStep) {
      fixedScripts_.Add(script, object);
      in(kFixedList);
    }
    // FreeDestroyed does not sweep this list, so the reference beside the raw pointer is what
    // shows whether the script's object is still there.
    pendingStarts_.push_back({object.Ref(), script});
    ++object.unstarted_;
    // The component was just appended, so it is the last.
    if (const size_t at = object.components_.size() - 1; at < 64)
      object.scriptSlots_ |= uint64_t{1} << at;
    else
      object.scanForScripts_ = true;
  } else {
    // The first list that accepts the component ends the search, so it is listed and counted under
    // one kind only.
    for (size_t k = 0; k < tracked_.size(); ++k)
      if (tracked_[k]->Offer(component, object)) {
        in(kFirstTracked + k);
        break;
      }
  }
}

void World::MarkStarted(SceneScript& script) {
  // A repeated call must not lower unstarted_ twice.
  if (script.started_) return;
  script.started_ = true;
  --script.Object().unstarted_;
}
