// SVG sprites as a modder might draw them, through the loader to SDL_image: any file is drawn or
// named in the log as not drawn, within the fuzzer's time and memory limits, and its declared
// size decides neither.
#include <cstddef>
#include <cstdint>
#include <string>

#include "AssetCatalog.h"
#include "FuzzAssets.h"
#include "Log.h"
#include "ScriptRegistry.h"
#include "SdlTextures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const ScriptRegistry registry;
  static SurfaceHandle target(
      SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888));
  static RendererHandle renderer(SDL_CreateSoftwareRenderer(target.get()));
  if (!renderer) __builtin_trap();
  // SDL keeps its error text in memory of the thread's own, made at the first error: made here,
  // not counted against the first input that fails.
  static const bool errorBuffer = SDL_SetError("none") < 0;
  (void)errorBuffer;
  const auto root = fuzz::SmallAssets("roadgunner-fuzz-svg");
  fuzz::WriteFile(root / "sprites" / "fuzz.svg",
                  std::string(reinterpret_cast<const char*>(data), size));
  AssetCatalog assets(root, registry);
  Log log;
  log.SetEcho(false);
  log.SetCapture(true);
  SdlTextures textures(renderer.get(), assets, log);
  const float aspect = textures.Aspect("fuzz");
  if (!(aspect > 0.0f)) __builtin_trap();
  // A sprite's size on screen, and a road tile's.
  for (const float pixels : {40.0f, 150.0f}) {
    const bool drawn = textures.Get("fuzz", pixels, pixels / aspect) != nullptr;
    if (!drawn && log.Captured().empty()) __builtin_trap();  // said why
  }
  return 0;
}
