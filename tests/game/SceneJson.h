#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

// Reading the built assets' JSON as the data, not through the engine: what a scene or template
// file itself says.

inline nlohmann::json LoadAssetJson(const std::filesystem::path& file) {
  std::ifstream in(std::filesystem::path(ROADGUNNER_BUILD_ASSETS) / file);
  EXPECT_TRUE(in) << file;
  return nlohmann::json::parse(in, nullptr, false);
}

// `o` itself or the first object below it named `name`; null when there is none.
inline const nlohmann::json* FindNamed(const nlohmann::json& o, const std::string& name) {
  if (o.value("name", "") == name) return &o;
  if (!o.contains("children")) return nullptr;
  for (const auto& child : o.at("children"))
    if (const nlohmann::json* found = FindNamed(child, name)) return found;
  return nullptr;
}

// The object at `path` ("Canvas/Pages/ShopPage/Car1") of a scene, by child names; null (and a
// failure) when a step is missing.
inline const nlohmann::json* FindAt(const nlohmann::json& scene, const std::string& path) {
  const nlohmann::json* level = &scene.at("objects");
  size_t start = 0;
  for (;;) {
    const size_t slash = std::min(path.find('/', start), path.size());
    const std::string name = path.substr(start, slash - start);
    const nlohmann::json* found = nullptr;
    for (const auto& o : *level)
      if (o.value("name", "") == name) found = &o;
    if (!found) break;
    if (slash == path.size()) return found;
    if (!found->contains("children")) break;
    level = &found->at("children");
    start = slash + 1;
  }
  ADD_FAILURE() << "no " << path;
  return nullptr;
}

// The text a Text component of the object shows; "" when there is no object.
inline std::string TextOf(const nlohmann::json* o) {
  return o ? o->at("components").at("Text").at("text").get<std::string>() : "";
}
