#include "SdlBlend.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {
// x / 255 for x up to 255 * 255, which the compiler keeps in 16-bit lanes.
inline uint16_t Div255(uint16_t x) { return static_cast<uint16_t>((x + 1 + (x >> 8)) >> 8); }

// Where a channel of `mask` lies among a pixel's four bytes in memory; -1 if it is not a byte.
int ByteOf(Uint32 mask) {
  for (int i = 0; i < 4; ++i) {
    Uint32 pixel = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(&pixel);
    bytes[i] = 0xff;
    if (pixel == mask) return i;
  }
  return -1;
}

// One row: each byte d of the pixels becomes d * keep / 255 + add, with keep and add repeating
// every four bytes (a byte that is no channel has keep and add 0, as SDL writes it).
void BlendRow(unsigned char* row, int pixels, const std::array<uint16_t, 4>& keep,
              const std::array<uint16_t, 4>& add) {
  constexpr int kGroup = 4;
  uint16_t keep16[kGroup * 4], add16[kGroup * 4];
  for (int i = 0; i < kGroup * 4; ++i) {
    keep16[i] = keep[i % 4];
    add16[i] = add[i % 4];
  }
  int x = 0;
  for (; x + kGroup <= pixels; x += kGroup) {
    unsigned char* p = row + x * 4;
    for (int i = 0; i < kGroup * 4; ++i)
      p[i] = static_cast<unsigned char>(Div255(static_cast<uint16_t>(p[i] * keep16[i])) + add16[i]);
  }
  for (; x < pixels; ++x) {
    unsigned char* p = row + x * 4;
    for (int i = 0; i < 4; ++i)
      p[i] = static_cast<unsigned char>(Div255(static_cast<uint16_t>(p[i] * keep[i])) + add[i]);
  }
}
}  // namespace

bool SdlBlend::Fill(SDL_Surface* surface, const SDL_Rect& rect, SDL_Color color) {
  if (!surface || !surface->pixels || !surface->format) return false;
  const SDL_PixelFormat& f = *surface->format;
  if (f.BytesPerPixel != 4) return false;
  const int r = ByteOf(f.Rmask), g = ByteOf(f.Gmask), b = ByteOf(f.Bmask);
  const int a = f.Amask ? ByteOf(f.Amask) : -1;
  if (r < 0 || g < 0 || b < 0 || (f.Amask && a < 0)) return false;
  SDL_Rect area;
  const SDL_Rect whole{0, 0, surface->w, surface->h};
  if (!SDL_IntersectRect(&rect, &whole, &area)) return true;
  // The colour premultiplied by its alpha, rounded down as SDL does.
  const uint16_t alpha = color.a, inverse = static_cast<uint16_t>(255 - color.a);
  std::array<uint16_t, 4> keep{}, add{};
  keep[r] = keep[g] = keep[b] = inverse;
  add[r] = static_cast<uint16_t>(color.r * alpha / 255);
  add[g] = static_cast<uint16_t>(color.g * alpha / 255);
  add[b] = static_cast<uint16_t>(color.b * alpha / 255);
  if (a >= 0) {
    keep[a] = inverse;
    add[a] = alpha;
  }
  const bool locked = SDL_MUSTLOCK(surface);
  if (locked && SDL_LockSurface(surface) != 0) return false;
  auto* pixels = static_cast<unsigned char*>(surface->pixels);
  for (int y = area.y; y < area.y + area.h; ++y)
    BlendRow(pixels + static_cast<size_t>(y) * surface->pitch + static_cast<size_t>(area.x) * 4,
             area.w, keep, add);
  if (locked) SDL_UnlockSurface(surface);
  return true;
}
