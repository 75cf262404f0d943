/*
 * Turns an assets folder into lookups by name, and parses its scenes, templates and materials when
 * they are asked for. With a folder, the constructor runs IndexFolder, which fills the scene,
 * sprite, sound and layer tables or throws LoadError, so later lookups work on finished tables.
 * Without one the catalogue is permissive: sprite, sound and material names are accepted
 * unchecked, and template text comes from AddInlineTemplate. Templates and materials are kept
 * under mutex_ after their first load, while LoadScene reads and parses its file anew at each
 * call.
 */
#include "AssetCatalog.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "FieldCodec.h"
#include "LoadError.h"
#include "SceneParser.h"
#include "WaveHeader.h"

namespace fs = std::filesystem;

AssetCatalog::AssetCatalog(fs::path root, const ScriptRegistry& registry)
    : root_(std::move(root)), registry_(registry) {
  IndexFolder();
}

AssetCatalog::AssetCatalog(const ScriptRegistry& registry)
    : registry_(registry), permissive_(true) {}

std::string AssetCatalog::ReadFile(const fs::path& path) const {
  // Looked at before it is opened: a folder would read as empty text, a pipe would never end.
  std::error_code ec;
  // A missing file raises nothing here; it falls through to the open below, whose message carries
  // the system's reason.
  const fs::file_status status = fs::status(path, ec);
  if (fs::is_directory(status)) throw LoadError(path.string() + ": is a folder, not a file");
  if (fs::exists(status) && !fs::is_regular_file(status))
    throw LoadError(path.string() + ": is not a regular file");
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) throw LoadError(path.string() + ": cannot be read: " + std::strerror(errno));
  // In one read of the size the file has: a copy through the stream buffer goes a character at
  // a time, a tenth of a second of every scene load in the browser.
  std::string text;
  // Opened at its end (ate), so the position is the size. A failed tellg gives -1, which skips the
  // block read just as an empty file does.
  const std::streamoff size = in.tellg();
  in.seekg(0);
  if (size > 0) {
    text.resize(static_cast<size_t>(size));
    in.read(text.data(), size);
    // If the file shrank after it was measured, this cuts off the zero bytes that resize added and
    // read did not fill.
    text.resize(static_cast<size_t>(in.gcount()));
  }
  // Whatever is there beyond that size (a file that grew since, or one whose size is not known).
  in.clear();
  std::ostringstream rest;
  rest << in.rdbuf();
  text += rest.str();
  return text;
}

void AssetCatalog::IndexFolder() {
  fs::path build = root_ / "scenes" / "build.json";
  std::error_code ec;
  const fs::file_status status = fs::status(build, ec);
  // A path that does not exist goes on to the next check and its plainer message; other errors,
  // such as a refused permission, are reported in the system's words.
  if (ec && ec != std::errc::no_such_file_or_directory)
    throw LoadError(root_.string() + ": cannot be examined: " + ec.message());
  if (!fs::exists(status))
    throw LoadError(root_.string() + ": not an assets folder (no scenes/build.json)");
  try {
    auto j = nlohmann::json::parse(ReadFile(build));
    for (const auto& f : j.at("scenes")) buildList_.push_back(f.get<std::string>());
    // The first scene is loaded by index at once; a name with a folder in it would reach outside.
    if (buildList_.empty()) throw LoadError(build.string() + ": lists no scene");
    for (const std::string& scene : buildList_) {
      // build.json passes SafeName and lies in the same folder, but it is the list itself and not
      // a scene.
      if (!SafeName(scene) || scene == "build.json")
        throw LoadError(build.string() + ": \"" + scene +
                        "\" is not the name of a scene file in the scenes folder");
    }
  } catch (const nlohmann::json::exception& e) {
    throw LoadError(build.string() + ": " + e.what());
  }
  // A folder that cannot be listed is named, not thrown out of the game.
  const auto each = [&](const fs::path& folder, const std::function<void(const fs::path&)>& f) {
    std::error_code walk;
    fs::directory_iterator it(folder, walk), end;
    // Both the constructor and increment report through `walk` and leave the iterator at the end
    // on failure, so the check after the loop covers opening and walking. A folder that does not
    // exist counts as empty.
    for (; !walk && it != end; it.increment(walk)) f(it->path());
    if (walk && walk != std::errc::no_such_file_or_directory)
      throw LoadError(folder.string() + ": cannot be listed: " + walk.message());
  };
  each(root_ / "sprites", [&](const fs::path& p) {
    auto ext = p.extension();
    if (ext == ".svg" || ext == ".png") sprites_[p.stem().string()] = p;
  });
  each(root_ / "sounds", [&](const fs::path& p) {
    auto ext = p.extension();
    if (ext == ".wav") {
      // A wave file whose header cannot be read is still indexed, with a length of 0, the same as
      // an .ogg, whose length is not looked up here.
      const auto header = WaveHeader::Read(p);
      sounds_[p.stem().string()] = {p, header ? header->Seconds() : 0.0f};
    } else if (ext == ".ogg")
      sounds_[p.stem().string()] = {p, 0.0f};
  });
  fs::path layers = root_ / "layers.json";
  // Without it every object's layer is unknown; said here, not at the first scene.
  if (!fs::exists(layers, ec))
    throw LoadError(layers.string() + ": missing (the physics layers every scene names)");
  try {
    auto j = nlohmann::json::parse(ReadFile(layers));
    layers_ = j.at("layers").get<std::vector<std::string>>();
    // A layer's number is its place in this list, and TriggerSystem keeps layers as bits of a
    // 32-bit mask, so numbers must stay within 0 to 31.
    if (layers_.empty() || layers_.size() > 32)
      throw LoadError(layers.string() + ": 1 to 32 layers");
    // A second layer of a name could never be named by an object or an ignored pair.
    for (size_t i = 0; i < layers_.size(); ++i)
      if (LayerNumber(layers_[i]) != static_cast<int>(i))
        throw LoadError(layers.string() + ": layer \"" + layers_[i] + "\" is named twice");
    // The list is optional. An entry that is not an array, or has fewer than two names, makes at()
    // throw, and the handler below adds the file's name.
    for (const auto& pair : j.value("ignore", nlohmann::json::array())) {
      int a = LayerNumber(pair.at(0).get<std::string>());
      int b = LayerNumber(pair.at(1).get<std::string>());
      if (a < 0 || b < 0) throw LoadError(layers.string() + ": ignore names an unknown layer");
      ignoredPairs_.push_back({a, b});
    }
  } catch (const nlohmann::json::exception& e) {
    throw LoadError(layers.string() + ": " + e.what());
  }
}

std::shared_ptr<const ObjectTree> AssetCatalog::LoadScene(const std::string& file) {
  fs::path path = root_ / "scenes" / file;
  return ParseScene(ReadFile(path), "scenes/" + file);
}

std::shared_ptr<const ObjectTree> AssetCatalog::ParseScene(const std::string& text,
                                                           const std::string& fileName) {
  SceneParser parser(*this, fileName);
  auto tree = parser.ParseScene(text);
  // The tree is named after the file without folder or extension: "scenes/Intro.json" becomes
  // "Intro".
  tree->Name = fs::path(fileName).stem().string();
  return tree;
}

std::shared_ptr<const ObjectTree> AssetCatalog::ParseTemplate(const std::string& text,
                                                              const std::string& fileName) {
  SceneParser parser(*this, fileName);
  auto tree = parser.ParseTemplate(text);
  tree->Name = fs::path(fileName).stem().string();
  return tree;
}

// Refusing a leading dot rules out "." and ".." as well as hidden files; refusing both kinds of
// slash keeps the rule the same on each platform.
bool AssetCatalog::SafeName(const std::string& name) {
  // Names come from data files: they name a file in one folder and nothing else.
  return !name.empty() && name.find_first_of("/\\") == std::string::npos && name[0] != '.';
}

void AssetCatalog::AddInlineTemplate(const std::string& name, const std::string& text) {
  std::lock_guard lock(mutex_);
  // Replaces earlier text of that name, but not a tree that LoadTemplate already keeps, so text
  // must be added before the template's first load.
  inlineTemplates_[name] = text;
}

std::string AssetCatalog::TemplateText(const std::string& name) const {
  if (!SafeName(name)) throw LoadError("bad template name \"" + name + "\"");
  {
    std::lock_guard lock(mutex_);
    // Inline text wins over a file of the same name. The inner block ends this lock before the
    // disk is touched.
    if (auto it = inlineTemplates_.find(name); it != inlineTemplates_.end()) return it->second;
  }
  if (permissive_) throw LoadError("no template \"" + name + "\"");
  fs::path file = root_ / "templates" / (name + ".json");
  std::error_code ec;
  if (!fs::exists(file, ec)) throw LoadError("no template \"" + name + "\"");
  return ReadFile(file);
}

Template AssetCatalog::LoadTemplate(const std::string& name) {
  // Held through the whole parse. TemplateText, called below, locks mutex_ again on the same
  // thread, so the mutex has to be a recursive one.
  std::lock_guard lock(mutex_);
  if (auto it = templates_.find(name); it != templates_.end()) return Template(it->second);
  if (!SafeName(name)) throw LoadError("bad template name \"" + name + "\"");
  // Names stay in this set while their parse runs. If A contains B and B contains A, the second
  // request for A finds it here and throws instead of recursing without end.
  if (loadingTemplates_.count(name)) throw LoadError("template \"" + name + "\" contains itself");
  loadingTemplates_.insert(name);
  try {
    auto tree = ParseTemplate(TemplateText(name), "templates/" + name + ".json");
    loadingTemplates_.erase(name);
    // Stored once the parse has succeeded, so a template that failed is tried again at the next
    // request.
    templates_[name] = tree;
    return Template(tree);
  } catch (...) {
    // Without this, a template that failed once would be reported as containing itself from then
    // on.
    loadingTemplates_.erase(name);
    throw;
  }
}

bool AssetCatalog::HasSprite(const std::string& name) const {
  return permissive_ || sprites_.count(name) > 0;
}

Sound AssetCatalog::FindSound(const std::string& name) const {
  if (auto it = sounds_.find(name); it != sounds_.end()) return Sound{name, it->second.second};
  if (permissive_) return Sound{name, 0.0f};
  throw LoadError("no sound \"" + name + "\"");
}

// Callers asking for one name share one Material, so a change made through the pointer is seen by
// all of them. A permissive catalogue gives a material with just its name set.
std::shared_ptr<Material> AssetCatalog::FindMaterial(const std::string& name) {
  std::lock_guard lock(mutex_);
  if (auto it = materials_.find(name); it != materials_.end()) return it->second;
  auto m = std::make_shared<Material>();
  m->Name = name;
  if (!permissive_) {
    if (!SafeName(name)) throw LoadError("bad material name \"" + name + "\"");
    fs::path file = root_ / "materials" / (name + ".json");
    std::error_code ec;
    if (!fs::exists(file, ec)) throw LoadError("no material \"" + name + "\"");
    try {
      auto j = nlohmann::json::parse(ReadFile(file));
      std::string texture = j.at("texture").get<std::string>();
      if (!HasSprite(texture)) throw LoadError(file.string() + ": no sprite \"" + texture + "\"");
      m->Texture = Sprite{texture};
      if (j.contains("tiling")) {
        const auto& tiling = j["tiling"];
        const auto x = tiling.is_array() && tiling.size() == 2
                           ? field_detail::FiniteFloat(tiling[0])
                           : std::nullopt;
        // Read only once x is good, which also proves that tiling is an array of two; indexing a
        // constant json array past its end is undefined.
        const auto y = x ? field_detail::FiniteFloat(tiling[1]) : std::nullopt;
        if (!x || !y) throw LoadError(file.string() + ": tiling is two numbers of at most 3.4e38");
        m->Tiling = {*x, *y};
      }
    } catch (const nlohmann::json::exception& e) {
      throw LoadError(file.string() + ": " + e.what());
    }
  }
  materials_[name] = m;
  return m;
}

fs::path AssetCatalog::SpriteFile(const std::string& name) const {
  auto it = sprites_.find(name);
  // An unknown name gives an empty path rather than an error, so callers must check for it.
  return it == sprites_.end() ? fs::path() : it->second;
}

fs::path AssetCatalog::SoundFile(const std::string& name) const {
  auto it = sounds_.find(name);
  return it == sounds_.end() ? fs::path() : it->second.first;
}

std::vector<std::string> AssetCatalog::SoundNames() const {
  std::vector<std::string> names;
  for (const auto& [name, sound] : sounds_) names.push_back(name);
  return names;
}

int AssetCatalog::LayerNumber(const std::string& name) const {
  for (size_t i = 0; i < layers_.size(); ++i)
    if (layers_[i] == name) return static_cast<int>(i);
  return -1;
}

fs::path AssetCatalog::Locate(const fs::path& override, const fs::path& executable) {
  // Taken as given, without looking for build.json; a wrong folder is reported when the catalogue
  // is constructed on it.
  if (!override.empty()) return override;
  std::error_code ec;
  auto isAssets = [&](const fs::path& p) { return fs::exists(p / "scenes" / "build.json", ec); };
  // Links are resolved first, so a program started through a link looks beside its real file. From
  // bin/, the search tries bin/assets, then the share folder next to bin.
  fs::path exeDir = fs::weakly_canonical(executable, ec).parent_path();
  for (const fs::path& candidate :
       {exeDir / "assets", exeDir.parent_path() / "share" / "roadgunner" / "assets",
        fs::path(ROADGUNNER_BUILD_ASSETS), fs::path(ROADGUNNER_INSTALL_ASSETS)}) {
    if (isAssets(candidate)) return candidate;
  }
  // No candidate held a build list; returning this one lets the constructor's error name a
  // definite folder.
  return fs::path(ROADGUNNER_BUILD_ASSETS);
}
