#pragma once

#include "SdlDeleter.h"

/// While it lives, the renderer draws into `target`, cleared to transparent, and `source` is
/// drawn without blending in `mod`: how a cached copy (a sprite at its size and turn, a picture
/// in a colour) is made from its picture. The renderer's target and draw blend mode and the
/// source's blend mode and colour and alpha mods are put back at the end.
class SdlCopyScope {
 public:
  SdlCopyScope(SDL_Renderer* renderer, SDL_Texture* target, SDL_Texture* source, SDL_Color mod);
  ~SdlCopyScope();
  SdlCopyScope(const SdlCopyScope&) = delete;
  SdlCopyScope& operator=(const SdlCopyScope&) = delete;

  /// False when the renderer cannot draw into `target`: nothing was changed.
  bool Drawing() const { return drawing_; }

  /// A texture `width` x `height` that the renderer can draw into; null when none can be made.
  static TextureHandle MakeTarget(SDL_Renderer* renderer, int width, int height);

 private:
  SDL_Renderer* renderer_;
  SDL_Texture* source_;
  SDL_Texture* previous_ = nullptr;
  bool drawing_ = false;
  SDL_BlendMode drawBlend_ = SDL_BLENDMODE_NONE;
  SDL_BlendMode sourceBlend_ = SDL_BLENDMODE_NONE;
  Uint8 r_ = 255, g_ = 255, b_ = 255, a_ = 255;
};
