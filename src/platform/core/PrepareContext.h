#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <typeindex>

#include "Assets.h"
#include "LoadError.h"
#include "Template.h"

/// What a field reader needs while a file is loaded: where it is (for messages), how to find the
/// objects of the file by path, and the assets.
class PrepareContext {
 public:
  virtual ~PrepareContext() = default;

  /// Throws LoadError with the file, the object path and the field in the message.
  [[noreturn]] void Fail(const std::string& message) const { throw LoadError(Where() + message); }
  /// "file: object path: field: ", the start of every message.
  virtual std::string Where() const = 0;
  /// The node a path names ("Canvas/Bar", from the file's top objects); fails when none does.
  virtual int ResolvePath(const std::string& path) const = 0;
  /// Whether the node has a component (built-in or script) of this type.
  virtual bool NodeHas(int node, std::type_index type) const = 0;
  virtual Template LoadTemplate(const std::string& name) const = 0;
  virtual Sprite FindSprite(const std::string& name) const = 0;
  virtual Sound FindSound(const std::string& name) const = 0;
  virtual std::shared_ptr<Material> FindMaterial(const std::string& name) const = 0;
};
