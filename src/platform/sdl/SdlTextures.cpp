/*
 * Turns sprite names into SDL textures, going from file bytes to a decoded surface to a texture,
 * and keeps the bytes and the textures in separate caches. A name that fails at any stage enters
 * failed_, which stops further attempts and repeated log lines. Get stamps each texture with the
 * current frame, and EndFrame must run once a frame for that age to mean anything.
 */
#include "SdlTextures.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "AssetCatalog.h"
#include "Log.h"

namespace {
// A size left unused this many frames (about five seconds) was left behind by a resize.
constexpr int64_t kUnusedFrames = 300;
constexpr int kMaxPixels = 4096;

bool IsSvg(const std::filesystem::path& file) { return file.extension() == ".svg"; }
}  // namespace

SdlTextures::SdlTextures(SDL_Renderer* renderer, const AssetCatalog& assets, Log& log)
    : renderer_(renderer), assets_(assets), log_(log) {}

int SdlTextures::Bucket(float pixels) {
  // Tries each power of two, then one and a half times it: 40 passes 16, 24 and 32 and returns 48.
  // Anything above 3072 gets 4096, even when more was asked for.
  int step = 16;
  while (step < kMaxPixels) {
    if (pixels <= static_cast<float>(step)) return step;
    int half = step + step / 2;
    if (pixels <= static_cast<float>(half)) return half;
    step *= 2;
  }
  return kMaxPixels;
}

const std::vector<char>* SdlTextures::Source(const std::string& name) {
  if (failed_.count(name)) return nullptr;
  if (auto it = sources_.find(name); it != sources_.end()) return &it->second;
  auto file = assets_.SpriteFile(name);
  if (file.empty()) {
    // Not drawn yet: the sprite shows as its colour, quietly.
    failed_.insert(name);
    return nullptr;
  }
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) bytes.clear();
  if (bytes.empty()) {
    log_.Error("sprite " + name + ": cannot read " + file.string());
    failed_.insert(name);
    return nullptr;
  }
  // The pointer stays valid as other sprites load, because std::map does not move its elements.
  return &(sources_[name] = std::move(bytes));
}

SurfaceHandle SdlTextures::Rasterise(const std::string& name, int width, int height) {
  const std::vector<char>* bytes = Source(name);
  if (!bytes) return nullptr;
  // The stream reads the cached bytes in place, so they must outlive the decoding.
  SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()));
  SurfaceHandle surface;
  if (IsSvg(assets_.SpriteFile(name))) {
    surface.reset(IMG_LoadSizedSVG_RW(rw, width, height));
    // The SVG loader leaves the stream open, while IMG_Load_RW closes it itself when passed 1.
    SDL_RWclose(rw);
  } else {
    surface.reset(IMG_Load_RW(rw, 1));
  }
  if (!surface) {
    log_.Error("sprite " + name + ": " + SDL_GetError());
    failed_.insert(name);
  }
  return surface;
}

float SdlTextures::Aspect(const std::string& name) {
  if (auto it = aspects_.find(name); it != aspects_.end()) return it->second;
  float aspect = 1.0f;
  // Size 0 x 0 is the picture's own size.
  if (SurfaceHandle s = Rasterise(name, 0, 0); s && s->h > 0)
    aspect = static_cast<float>(s->w) / static_cast<float>(s->h);
  aspects_[name] = aspect;
  return aspect;
}

SDL_Texture* SdlTextures::Get(const std::string& name, float pixelWidth, float pixelHeight) {
  if (name.empty() || failed_.count(name)) return nullptr;
  const bool svg = IsSvg(assets_.SpriteFile(name));
  // Other formats ignore the asked size: the key 0 x 0 gives them one texture per name.
  const int w = svg ? Bucket(pixelWidth) : 0, h = svg ? Bucket(pixelHeight) : 0;
  auto key = std::make_tuple(name, w, h);
  if (auto it = textures_.find(key); it != textures_.end()) {
    it->second.LastUsed = frame_;
    return it->second.Texture.get();
  }
  SurfaceHandle surface = Rasterise(name, w, h);
  if (!surface) return nullptr;
  TextureHandle texture(SDL_CreateTextureFromSurface(renderer_, surface.get()));
  if (!texture) {
    log_.Error("sprite " + name + ": " + SDL_GetError());
    failed_.insert(name);
    return nullptr;
  }
  SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(texture.get(), SDL_ScaleModeLinear);
  SDL_Texture* raw = texture.get();
  textures_[key] = Entry{std::move(texture), frame_};
  return raw;
}

void SdlTextures::EndFrame() {
  ++frame_;
  // Sweeping every 60 frames means an unused texture goes 301 to 360 frames after its last use.
  if (frame_ % 60 != 0) return;
  std::erase_if(textures_,
                [&](const auto& kv) { return frame_ - kv.second.LastUsed > kUnusedFrames; });
}

// Source bytes, aspects and failures stay, so loaded sprites are rebuilt without reading their
// files again.
void SdlTextures::Clear() { textures_.clear(); }
