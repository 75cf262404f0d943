#include "SdlTint.h"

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
  if (!baked_) {
    baked_.reset(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                   width, height));
    if (!baked_) return nullptr;
  }
  SDL_Texture* previous = SDL_GetRenderTarget(renderer);
  if (SDL_SetRenderTarget(renderer, baked_.get()) != 0) {
    baked_.reset();
    return nullptr;
  }
  SDL_BlendMode drawBlend, sourceBlend;
  SDL_GetRenderDrawBlendMode(renderer, &drawBlend);
  SDL_GetTextureBlendMode(source, &sourceBlend);
  Uint8 r, g, b, a;
  SDL_GetTextureColorMod(source, &r, &g, &b);
  SDL_GetTextureAlphaMod(source, &a);
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
  SDL_RenderClear(renderer);
  // Each channel, alpha too, times the colour's: what the modulated blit blends with.
  SDL_SetTextureBlendMode(source, SDL_BLENDMODE_NONE);
  SDL_SetTextureColorMod(source, color.r, color.g, color.b);
  SDL_SetTextureAlphaMod(source, color.a);
  const SDL_Rect all{0, 0, width, height};
  SDL_RenderCopy(renderer, source, nullptr, &all);
  SDL_SetRenderTarget(renderer, previous);
  SDL_SetTextureBlendMode(source, sourceBlend);
  SDL_SetTextureColorMod(source, r, g, b);
  SDL_SetTextureAlphaMod(source, a);
  SDL_SetRenderDrawBlendMode(renderer, drawBlend);
  SDL_SetTextureBlendMode(baked_.get(), SDL_BLENDMODE_BLEND);
  SDL_SetTextureColorMod(baked_.get(), 255, 255, 255);
  SDL_SetTextureAlphaMod(baked_.get(), 255);
  color_ = color;
  ++bakes_;
  return baked_.get();
}
