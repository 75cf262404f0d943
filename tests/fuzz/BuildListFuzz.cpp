// scenes/build.json as a modder might write it: the assets folder opens with it or is refused
// with a LoadError at once. One that opens lists at least one scene, each named as a file of the
// scenes folder itself, and loading each either builds it or fails with a LoadError.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "AssetCatalog.h"
#include "FuzzAssets.h"
#include "LoadError.h"
#include "ScriptRegistry.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const ScriptRegistry registry;
  const auto root = fuzz::SmallAssets("roadgunner-fuzz-build");
  fuzz::WriteFile(root / "scenes" / "build.json",
                  std::string(reinterpret_cast<const char*>(data), size));
  try {
    AssetCatalog assets(root, registry);
    if (assets.BuildList().empty()) __builtin_trap();
    for (const std::string& scene : assets.BuildList()) {
      const fs::path file = root / "scenes" / scene;
      if (file.parent_path() != root / "scenes" || scene == "build.json") __builtin_trap();
      try {
        assets.LoadScene(scene);
      } catch (const LoadError&) {
      }
    }
  } catch (const LoadError& e) {
    if (std::string(e.what()).find("build.json") == std::string::npos) __builtin_trap();
  }
  return 0;
}
