// Scene and template files as a modder might write them: any text loads or fails with a
// LoadError, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "AssetCatalog.h"
#include "GameScripts.h"
#include "LoadError.h"
#include "PlatformScripts.h"
#include "ScriptRegistry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ScriptRegistry registry = [] {
    ScriptRegistry r;
    RegisterPlatformScripts(r);
    RegisterGameScripts(r);
    return r;
  }();
  // Templates named by the text come from the game's own folder.
  static AssetCatalog assets(ROADGUNNER_BUILD_ASSETS, registry);
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    assets.ParseScene(text, "fuzz.json");
  } catch (const LoadError&) {
  }
  try {
    assets.ParseTemplate(text, "fuzz.json");
  } catch (const LoadError&) {
  }
  return 0;
}
