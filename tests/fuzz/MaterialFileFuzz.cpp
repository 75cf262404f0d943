// A material file as a modder might write it: it loads or is refused with a LoadError. One that
// loads names a sprite of the folder and tiles a finite number of times.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "AssetCatalog.h"
#include "FuzzAssets.h"
#include "LoadError.h"
#include "ScriptRegistry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const ScriptRegistry registry;
  const auto root = fuzz::SmallAssets("roadgunner-fuzz-material");
  fuzz::WriteFile(root / "materials" / "fuzz.json",
                  std::string(reinterpret_cast<const char*>(data), size));
  // A catalog of its own each time: materials are kept once read.
  AssetCatalog assets(root, registry);
  try {
    const auto material = assets.FindMaterial("fuzz");
    if (!material || !assets.HasSprite(material->Texture.Name)) __builtin_trap();
    if (!std::isfinite(material->Tiling.x) || !std::isfinite(material->Tiling.y)) __builtin_trap();
    if (assets.FindMaterial("fuzz") != material) __builtin_trap();
  } catch (const LoadError& e) {
    if (std::string(e.what()).find("fuzz.json") == std::string::npos) __builtin_trap();
  }
  return 0;
}
