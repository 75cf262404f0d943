#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "ObjectTree.h"

class AssetCatalog;

/// Reads the text format of scenes and templates into an ObjectTree. Two passes: the objects
/// first, then the script fields and bindings, so that references may point anywhere in the file.
/// Any fault (unknown script, field or component, wrong type, dangling reference) throws
/// LoadError naming the file and the object path.
class SceneParser {
 public:
  SceneParser(AssetCatalog& catalog, std::string fileName);

  std::shared_ptr<ObjectTree> ParseScene(const std::string& text);
  /// A template file holds one top object under "object".
  std::shared_ptr<ObjectTree> ParseTemplate(const std::string& text);

 private:
  class Context;
  static constexpr int kMaxObjectLevels = 64;
  nlohmann::ordered_json ParseJson(const std::string& text) const;
  // A template placed in a file keeps its own references: paths that start at the template's
  // top object are moved to where the instance sits.
  struct PathScope {
    std::string From;
    std::string To;
    std::string Map(const std::string& path) const;
  };
  /// `depth` counts templates placed in templates, `level` the objects above and this one.
  void ParseObject(const nlohmann::ordered_json& j, int parent, const std::string& parentPath,
                   const PathScope& scope, int depth, int level);
  void ParseTemplateInstance(const nlohmann::ordered_json& j, int parent,
                             const std::string& parentPath, int depth, int level);
  void ParseComponents(const nlohmann::ordered_json& j, ObjectDef& def);
  void PrepareScripts();
  [[noreturn]] void Fail(const std::string& path, const std::string& message) const;

  AssetCatalog& catalog_;
  std::string file_;
  std::shared_ptr<ObjectTree> tree_;
  std::vector<const nlohmann::ordered_json*> sources_;
  std::vector<PathScope> scopes_;
  std::vector<std::unique_ptr<nlohmann::ordered_json>> instances_;
};
