#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Assets.h"
#include "ObjectTree.h"
#include "Template.h"

class ScriptRegistry;

/// The assets folder: sprites, sounds, materials, physics layers, templates and scenes. Files are
/// parsed once and shared; safe to use from the background loader.
class AssetCatalog {
 public:
  /// Indexes the folder; throws LoadError when it is not an assets folder.
  AssetCatalog(std::filesystem::path root, const ScriptRegistry& registry);
  /// No folder: every sprite, sound and material name is accepted. For tests of inline files.
  explicit AssetCatalog(const ScriptRegistry& registry);

  const std::filesystem::path& Root() const { return root_; }
  const ScriptRegistry& Registry() const { return registry_; }

  /// The scene files by build index, from scenes/build.json.
  const std::vector<std::string>& BuildList() const { return buildList_; }
  /// Parses scenes/<file>; throws LoadError.
  std::shared_ptr<const ObjectTree> LoadScene(const std::string& file);
  /// Parses a file's text; `fileName` is only for messages. Throws LoadError.
  std::shared_ptr<const ObjectTree> ParseScene(const std::string& text,
                                               const std::string& fileName);
  std::shared_ptr<const ObjectTree> ParseTemplate(const std::string& text,
                                                  const std::string& fileName);
  /// templates/<name>.json, parsed once; throws LoadError.
  Template LoadTemplate(const std::string& name);
  /// The text of templates/<name>.json, for a template placed inside a scene; throws LoadError.
  std::string TemplateText(const std::string& name) const;

  bool HasSprite(const std::string& name) const;
  /// The sound with its length read from the file; throws LoadError for an unknown name.
  Sound FindSound(const std::string& name) const;
  /// materials/<name>.json, one shared instance per name; throws LoadError.
  std::shared_ptr<Material> FindMaterial(const std::string& name);
  std::filesystem::path SpriteFile(const std::string& name) const;
  std::filesystem::path SoundFile(const std::string& name) const;
  /// Every sound's name, in name order.
  std::vector<std::string> SoundNames() const;

  /// Physics layer names in number order, and the pairs that are never tested.
  const std::vector<std::string>& Layers() const { return layers_; }
  const std::vector<std::pair<int, int>>& IgnoredLayerPairs() const { return ignoredPairs_; }
  int LayerNumber(const std::string& name) const;

  /// The assets folder for a run: `override` if given, else next to the build, else installed.
  static std::filesystem::path Locate(const std::filesystem::path& override,
                                      const std::filesystem::path& executable);

 private:
  std::string ReadFile(const std::filesystem::path& path) const;
  static bool SafeName(const std::string& name);
  void IndexFolder();

  std::filesystem::path root_;
  const ScriptRegistry& registry_;
  bool permissive_ = false;
  std::vector<std::string> buildList_;
  std::map<std::string, std::filesystem::path> sprites_;
  std::map<std::string, std::pair<std::filesystem::path, float>> sounds_;
  std::vector<std::string> layers_{"Default"};
  std::vector<std::pair<int, int>> ignoredPairs_;

  mutable std::recursive_mutex mutex_;
  std::map<std::string, std::shared_ptr<const ObjectTree>> templates_;
  std::set<std::string> loadingTemplates_;
  // Inline templates for tests that have no assets folder.
  std::map<std::string, std::string> inlineTemplates_;

 public:
  /// Serves `text` as templates/<name>.json (tests of inline files).
  void AddInlineTemplate(const std::string& name, const std::string& text);
  std::map<std::string, std::shared_ptr<Material>> materials_;
};
