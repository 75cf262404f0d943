#include "SdlSpriteCopies.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "SdlCopyScope.h"

namespace {
// A copy not drawn for this many frames (two seconds) belongs to a sprite that has gone.
constexpr int64_t kUnusedFrames = 120;
// A size that keeps changing (a growing shot) would fill the cache with one-frame copies.
constexpr size_t kMaxCopies = 4096;
constexpr int kOpaqueCheckPixels = 64 * 64;
}  // namespace

int SdlSpriteCopies::Step(float degrees) {
  const long step = std::lround(degrees) % 360;
  return static_cast<int>(step < 0 ? step + 360 : step);
}

SdlSpriteCopies::Copy SdlSpriteCopies::Find(const std::string& name, int width, int height,
                                            float degrees, SDL_RendererFlip flip) {
  auto it =
      copies_.find(std::make_tuple(name, width, height, Step(degrees), static_cast<int>(flip)));
  if (it == copies_.end()) return {};
  Entry& e = it->second;
  e.LastUsed = frame_;
  return {e.Texture.get(), e.Width, e.Height, e.Opaque, &e.Tint};
}

SdlSpriteCopies::Copy SdlSpriteCopies::Get(const std::string& name, SDL_Texture* source, int width,
                                           int height, float degrees, SDL_RendererFlip flip) {
  if (width <= 0 || height <= 0) return {};
  if (Copy made = Find(name, width, height, degrees, flip); made.Texture) return made;
  const int step = Step(degrees);
  auto key = std::make_tuple(name, width, height, step, static_cast<int>(flip));
  if (copies_.size() >= kMaxCopies) return {};
  const double radians = step * std::numbers::pi / 180.0;
  const double c = std::abs(std::cos(radians)), s = std::abs(std::sin(radians));
  // The turned box, rounded up, and even growth on both sides keeps the centre on a pixel grid.
  int boxW = static_cast<int>(std::ceil(width * c + height * s - 1e-3));
  int boxH = static_cast<int>(std::ceil(width * s + height * c - 1e-3));
  boxW += (boxW - width) % 2 != 0 ? 1 : 0;
  boxH += (boxH - height) % 2 != 0 ? 1 : 0;
  TextureHandle copy = SdlCopyScope::MakeTarget(renderer_, boxW, boxH);
  if (!copy) return {};
  bool opaque = false;
  {
    // Copied as they are, alpha and all.
    SdlCopyScope scope(renderer_, copy.get(), source, {255, 255, 255, 255});
    if (!scope.Drawing()) return {};
    const SDL_Rect dst{(boxW - width) / 2, (boxH - height) / 2, width, height};
    SDL_RenderCopyEx(renderer_, source, nullptr, &dst, step, nullptr, flip);
    // Large upright copies are read back once: a covered one (a road, a panel) skips blending
    // later. A small one would save little, and a sprite that grows makes a new copy each frame.
    // A band of rows at a time: read whole, a full-screen copy would take its size again.
    if (step == 0 && boxW * boxH >= kOpaqueCheckPixels) {
      const int band = std::max(1, kOpaqueCheckPixels / boxW);
      std::vector<Uint32> pixels(static_cast<size_t>(boxW) * static_cast<size_t>(band));
      opaque = true;
      for (int y = 0; opaque && y < boxH; y += band) {
        const SDL_Rect rows{0, y, boxW, std::min(band, boxH - y)};
        const auto end = pixels.begin() + static_cast<std::ptrdiff_t>(rows.w) * rows.h;
        opaque = SDL_RenderReadPixels(renderer_, &rows, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                                      boxW * 4) == 0 &&
                 std::all_of(pixels.begin(), end, [](Uint32 p) { return p >> 24 == 0xff; });
      }
    }
  }
  SDL_SetTextureBlendMode(copy.get(), SDL_BLENDMODE_BLEND);
  SDL_Texture* raw = copy.get();
  Entry& e = copies_[key] = Entry{std::move(copy), boxW, boxH, opaque, frame_, {}};
  return {raw, boxW, boxH, opaque, &e.Tint};
}

void SdlSpriteCopies::EndFrame() {
  ++frame_;
  if (frame_ % 30 != 0) return;
  std::erase_if(copies_,
                [&](const auto& kv) { return frame_ - kv.second.LastUsed > kUnusedFrames; });
}
