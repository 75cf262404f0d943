// Large upright copies are read back (a band of rows at a time) to learn whether they cover
// every pixel: one see-through pixel anywhere, the last partial band too, makes a copy blended.
#include <gtest/gtest.h>

#include "SdlDeleter.h"
#include "SdlSpriteCopies.h"

namespace {

struct Case {
  const char* what;
  int width, height;
  int clearX, clearY;  // the see-through pixel; -1 for none
  bool opaque;
};

TEST(SdlSpriteCopiesTest, ALargeCopyIsOpaqueOnlyWhenEveryPixelIs) {
  SurfaceHandle target(SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888));
  ASSERT_TRUE(target);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target.get());
  if (!renderer) GTEST_SKIP() << "no software renderer: " << SDL_GetError();
  // 300 wide: bands of 13 rows, so 317 rows end in a band of 5.
  const Case cases[] = {
      {"opaque everywhere", 300, 317, -1, -1, true},
      {"a clear pixel in the first row", 300, 317, 10, 0, false},
      {"a clear pixel in the last, partial band", 300, 317, 299, 316, false},
      {"a clear pixel where two bands meet", 300, 317, 150, 13, false},
      {"wider than a band is tall", 5000, 2, 4999, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SurfaceHandle picture(
        SDL_CreateRGBSurfaceWithFormat(0, c.width, c.height, 32, SDL_PIXELFORMAT_ARGB8888));
    ASSERT_TRUE(picture);
    SDL_FillRect(picture.get(), nullptr, 0xff336699);
    if (c.clearX >= 0) {
      const SDL_Rect clear{c.clearX, c.clearY, 1, 1};
      SDL_FillRect(picture.get(), &clear, 0x00336699);
    }
    TextureHandle source(SDL_CreateTextureFromSurface(renderer, picture.get()));
    ASSERT_TRUE(source);
    SdlSpriteCopies copies(renderer);
    const SdlSpriteCopies::Copy copy =
        copies.Get("picture", source.get(), c.width, c.height, 0.0f, SDL_FLIP_NONE);
    ASSERT_TRUE(copy.Texture);
    EXPECT_EQ(copy.Opaque, c.opaque);
    // Found again without its source.
    const SdlSpriteCopies::Copy found =
        copies.Find("picture", c.width, c.height, 0.0f, SDL_FLIP_NONE);
    EXPECT_EQ(found.Texture, copy.Texture);
    EXPECT_EQ(found.Opaque, copy.Opaque);
    EXPECT_FALSE(copies.Find("picture", c.width, c.height, 90.0f, SDL_FLIP_NONE).Texture);
  }
  SDL_DestroyRenderer(renderer);
}

}  // namespace
