// layers.json as a modder might write it: the assets folder opens with it or is refused with a
// LoadError. One that opens names every layer once, and its ignored pairs are exactly the pairs
// the trigger step never tests; every layer can be named by an object of a scene.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "AssetCatalog.h"
#include "FuzzAssets.h"
#include "LoadError.h"
#include "ScriptRegistry.h"
#include "TriggerSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const ScriptRegistry registry;
  const auto root = fuzz::SmallAssets("roadgunner-fuzz-layers");
  fuzz::WriteFile(root / "layers.json", std::string(reinterpret_cast<const char*>(data), size));
  try {
    AssetCatalog assets(root, registry);
    const auto& layers = assets.Layers();
    if (layers.empty() || layers.size() > 32) __builtin_trap();
    nlohmann::json scene = {{"objects", nlohmann::json::array()}};
    for (size_t i = 0; i < layers.size(); ++i) {
      if (assets.LayerNumber(layers[i]) != static_cast<int>(i)) __builtin_trap();
      scene["objects"].push_back({{"name", "O" + std::to_string(i)}, {"layer", layers[i]}});
    }
    std::set<std::pair<int, int>> ignored;
    TriggerSystem triggers;
    for (const auto& [a, b] : assets.IgnoredLayerPairs()) {
      if (a < 0 || b < 0 || a >= static_cast<int>(layers.size()) ||
          b >= static_cast<int>(layers.size()))
        __builtin_trap();
      ignored.insert({a, b});
      ignored.insert({b, a});
      triggers.SetLayersCollide(static_cast<uint32_t>(a), static_cast<uint32_t>(b), false);
    }
    for (uint32_t a = 0; a < layers.size(); ++a)
      for (uint32_t b = 0; b < layers.size(); ++b)
        if (triggers.LayersCollide(a, b) == ignored.count({a, b}) > 0) __builtin_trap();
    assets.ParseScene(scene.dump(), "every-layer.json");  // a LoadError here is a fault
  } catch (const LoadError& e) {
    if (std::string(e.what()).find("layers.json") == std::string::npos) __builtin_trap();
  }
  return 0;
}
