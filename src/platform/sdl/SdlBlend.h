#pragma once

#include <SDL.h>

/// Blends of our own for SDL's software renderer, where its own go a pixel at a time: the same
/// arithmetic as SDL's, on four pixels at once.
class SdlBlend {
 public:
  /// `color` over `rect` of `surface` (clipped to the surface), as SDL's blended fill would
  /// draw it: each channel d becomes d * (255 - a) / 255 + c * a / 255, alpha too where the
  /// surface has one. False, with nothing drawn, for a surface of a kind it does not know
  /// (not 32 bits a pixel with 8-bit channels).
  static bool Fill(SDL_Surface* surface, const SDL_Rect& rect, SDL_Color color);
};
