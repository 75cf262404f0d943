// Our own blended fill draws what SDL's software renderer draws: the same pixels, byte for byte,
// on the surfaces a window gives (with and without alpha, either channel order), clipped at the
// edges.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "SdlBlend.h"
#include "SdlDeleter.h"

namespace {

// 37 is 4 * 9 + 1, so a fill over the full width leaves one pixel after the groups of four.
constexpr int kW = 37, kH = 11;

// Every byte differs from its neighbours, so a channel taken for another shows.
SurfaceHandle Pattern(Uint32 format) {
  SurfaceHandle s(SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, format));
  if (!s) return s;
  auto* p = static_cast<unsigned char*>(s->pixels);
  // Rows start `pitch` bytes apart, which may be more than kW * 4. Bytes 3 and 4 of the first row
  // show the wrap: 111 + 180 = 291 gives 35, then 148.
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW * 4; ++x)
      p[y * s->pitch + x] = static_cast<unsigned char>((x * 37 + y * 101 + (x % 4) * 60) & 0xff);
  return s;
}

// The rectangle may reach past the surface or miss it: both fills must clip it alike.
struct Fill {
  const char* what;
  SDL_Rect rect;
  SDL_Color color;
};

TEST(SdlBlendTest, AFillBlendsAsTheSoftwareRenderersOwn) {
  const Fill fills[] = {
      {"see-through, inside", {3, 2, 20, 5}, {200, 40, 90, 128}},
      {"barely there", {0, 0, kW, kH}, {255, 255, 255, 1}},
      {"nearly opaque", {5, 1, 9, 9}, {10, 250, 130, 254}},
      {"opaque", {1, 1, 30, 3}, {77, 66, 55, 255}},
      {"dark and faint over all (the scene's fade)", {0, 0, kW, kH}, {0, 0, 0, 77}},
      {"clipped at the left and top", {-5, -3, 12, 8}, {30, 60, 90, 100}},
      {"clipped at the right and bottom", {30, 8, 20, 20}, {90, 60, 30, 160}},
      {"a width not a multiple of four", {2, 0, 7, 1}, {1, 2, 3, 200}},
      {"wholly outside", {kW + 2, 0, 5, 5}, {255, 0, 0, 128}},
  };
  // The first and third formats carry alpha. In the other two the fourth byte of a pixel is
  // unused, but it is patterned and compared as well.
  for (Uint32 format : {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_ABGR8888,
                        SDL_PIXELFORMAT_BGR888}) {
    for (const Fill& f : fills) {
      SCOPED_TRACE(std::string(SDL_GetPixelFormatName(format)) + ": " + f.what);
      // Both start from the same pixels, so any difference afterwards comes from the fills.
      SurfaceHandle theirs = Pattern(format), ours = Pattern(format);
      ASSERT_TRUE(theirs && ours);
      SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(theirs.get());
      ASSERT_TRUE(renderer) << SDL_GetError();
      SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
      SDL_SetRenderDrawColor(renderer, f.color.r, f.color.g, f.color.b, f.color.a);
      SDL_RenderFillRect(renderer, &f.rect);
      // SDL may queue draw calls, so the fill is flushed to the surface before it is read. The
      // renderer goes before the surface it draws on.
      SDL_RenderFlush(renderer);
      SDL_DestroyRenderer(renderer);
      // Fill must report success even for a rectangle wholly outside, where there is nothing to
      // draw.
      ASSERT_TRUE(SdlBlend::Fill(ours.get(), f.rect, f.color));
      // Compares row by row and only kW * 4 bytes of each, so padding at a row's end does not
      // count.
      int differ = 0;
      for (int y = 0; y < kH; ++y)
        differ +=
            std::memcmp(static_cast<unsigned char*>(theirs->pixels) + y * theirs->pitch,
                        static_cast<unsigned char*>(ours->pixels) + y * ours->pitch, kW * 4) != 0;
      EXPECT_EQ(differ, 0) << "rows that differ";
    }
  }
}

// False tells the caller that nothing was drawn and the fill is still to be done. The copy taken
// beforehand shows that the 16-bit surface was not touched on the way to that answer.
TEST(SdlBlendTest, ASurfaceItDoesNotKnowIsLeftToSdl) {
  SurfaceHandle narrow(SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 16, SDL_PIXELFORMAT_RGB565));
  ASSERT_TRUE(narrow);
  std::vector<unsigned char> before(
      static_cast<unsigned char*>(narrow->pixels),
      static_cast<unsigned char*>(narrow->pixels) + 4 * narrow->pitch);
  EXPECT_FALSE(SdlBlend::Fill(narrow.get(), {0, 0, 4, 4}, {255, 255, 255, 128}));
  EXPECT_EQ(std::memcmp(before.data(), narrow->pixels, before.size()), 0);
  EXPECT_FALSE(SdlBlend::Fill(nullptr, {0, 0, 4, 4}, {255, 255, 255, 128}));
}

}  // namespace
