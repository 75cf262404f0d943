#include "SdlTint.h"

#include "SdlCopyScope.h"

namespace {
bool Same(SDL_Color a, SDL_Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
}  // namespace

SDL_Texture* SdlTint::Get(SDL_Renderer* renderer, SDL_Texture* source, int width, int height,
                          SDL_Color color, int64_t frame) {
  const bool steady = Same(color, asked_) && frame - askedFrame_ <= 1;
  // Noted before the baked colour is handed out: a copy drawn in two colours each frame must
  // not see the other colour as steady and bake it over the first.
  asked_ = color;
  askedFrame_ = frame;
  if (baked_ && Same(color, color_)) return baked_.get();
  if (!steady || width <= 0 || height <= 0) return nullptr;
  if (!baked_) baked_ = SdlCopyScope::MakeTarget(renderer, width, height);
  if (!baked_) return nullptr;
  {
    // Each channel, alpha too, times the colour's: what the modulated blit blends with.
    SdlCopyScope scope(renderer, baked_.get(), source, color);
    if (!scope.Drawing()) {
      baked_.reset();
      return nullptr;
    }
    const SDL_Rect all{0, 0, width, height};
    SDL_RenderCopy(renderer, source, nullptr, &all);
  }
  SDL_SetTextureBlendMode(baked_.get(), SDL_BLENDMODE_BLEND);
  SDL_SetTextureColorMod(baked_.get(), 255, 255, 255);
  SDL_SetTextureAlphaMod(baked_.get(), 255);
  color_ = color;
  ++bakes_;
  return baked_.get();
}
