#pragma once

#include <cstdint>

#include "SdlDeleter.h"

/// For SDL's software renderer: a texture with a colour and alpha already applied. A blit with a
/// colour or alpha mod runs SDL's generic per-pixel routine, several times the cost of the plain
/// blend that a baked copy takes. A colour is baked once it has been asked for two frames running,
/// so that a fade does not make a copy every frame; until then the caller modulates.
class SdlTint {
 public:
  /// `source` (`width` x `height`) in `color`; null when that colour is not baked (yet).
  SDL_Texture* Get(SDL_Renderer* renderer, SDL_Texture* source, int width, int height,
                   SDL_Color color, int64_t frame);

  /// Neither colour nor alpha changes the pixels.
  static bool IsPlain(SDL_Color c) { return (c.r & c.g & c.b & c.a) == 255; }
  /// Colours baked so far.
  int64_t Bakes() const { return bakes_; }

 private:
  TextureHandle baked_;
  SDL_Color color_{};
  SDL_Color asked_{};
  int64_t askedFrame_ = -2;
  int64_t bakes_ = 0;
};
