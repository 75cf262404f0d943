#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Component.h"
#include "Vector3.h"

class BindContext;
class SceneObject;
class SceneScript;
class ScriptClass;

/// Sets one field of a new script instance; made once, when the file is loaded.
using FieldSetter = std::function<void(SceneScript&, BindContext&)>;
/// Wires a new object to others of its tree (a button's listener, say).
using ObjectBinding = std::function<void(SceneObject&, BindContext&)>;

/// The definition of one object of a scene or template file: plain data, instantiated by cloning.
struct ObjectDef {
  std::string Name;
  std::string Tag;
  std::string Path;
  int Layer = 0;
  bool Active = true;
  Vector3 Position;
  float Rotation = 0.0f;
  Vector3 Scale{1.0f, 1.0f, 1.0f};
  std::vector<std::unique_ptr<Component>> Prototypes;
  struct Script {
    const ScriptClass* Class = nullptr;
    std::vector<FieldSetter> Setters;
  };
  std::vector<Script> Scripts;
  std::vector<ObjectBinding> Bindings;
  int Parent = -1;
  std::vector<int> Children;
};

/// A parsed scene or template: its objects in pre-order, immutable once loaded.
struct ObjectTree {
  std::string File;
  std::string Name;
  std::vector<ObjectDef> Nodes;
  std::vector<int> Roots;
};

/// Maps the nodes of a tree being instantiated to the new objects.
class BindContext {
 public:
  explicit BindContext(std::vector<SceneObject*> objects) : objects_(std::move(objects)) {}
  SceneObject* Object(int node) const { return objects_.at(static_cast<size_t>(node)); }

 private:
  std::vector<SceneObject*> objects_;
};
