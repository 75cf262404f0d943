// Tinted copies on SDL's software renderer: a colour is baked once it holds, never again while it
// keeps being asked for, and the copy shows the colour the modulated blit would.
#include <gtest/gtest.h>

#include <vector>

#include "SdlDeleter.h"
#include "SdlTint.h"

namespace {

// A small software renderer draws into a surface whose pixels can be read directly, and SdlTint is
// asked for colours under explicit frame numbers. Get returns null while a colour should be drawn
// by modulation, and a texture once it has a baked copy. One test follows when copies are made and
// how many; the other draws a copy and the modulated source and compares the results. The source
// is plain white, so modulation yields the colour itself.
constexpr int kSize = 8;

// If any SDL call fails, Renderer or Source stays null; tests check both before drawing.
struct SoftwareTarget {
  SoftwareTarget() {
    Surface.reset(SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_ARGB8888));
    if (Surface) Renderer = SDL_CreateSoftwareRenderer(Surface.get());
    if (!Renderer) return;
    SurfaceHandle white(
        SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_ARGB8888));
    SDL_FillRect(white.get(), nullptr, 0xffffffff);
    Source.reset(SDL_CreateTextureFromSurface(Renderer, white.get()));
  }
  // Destroying a renderer also frees its textures, so the source has to be released first. The
  // surface, a member, outlives both.
  ~SoftwareTarget() {
    Source.reset();
    if (Renderer) SDL_DestroyRenderer(Renderer);
  }
  // The pixel `texture` leaves on black, blended.
  Uint32 DrawnOnBlack(SDL_Texture* texture) {
    SDL_SetRenderDrawColor(Renderer, 0, 0, 0, 255);
    SDL_RenderClear(Renderer);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_RenderCopy(Renderer, texture, nullptr, nullptr);
    // SDL may batch its drawing, so it must be flushed before the surface is read.
    SDL_RenderFlush(Renderer);
    // Index 36 is row 4, column 4, the middle of the 8 by 8 surface. The mask drops alpha.
    return static_cast<const Uint32*>(Surface->pixels)[kSize * kSize / 2 + kSize / 2] & 0xffffff;
  }

  SurfaceHandle Surface;
  SDL_Renderer* Renderer = nullptr;
  TextureHandle Source;
};

int Channel(Uint32 argb, int shift) { return static_cast<int>((argb >> shift) & 0xff); }

bool Near(Uint32 a, Uint32 b) {
  for (int shift : {0, 8, 16})
    if (std::abs(Channel(a, shift) - Channel(b, shift)) > 2) return false;
  return true;
}

}  // namespace

TEST(SdlTintTest, AColourIsBakedOnceItHoldsAndNotAgainWhileItIsAskedFor) {
  SoftwareTarget t;
  if (!t.Renderer || !t.Source) GTEST_SKIP() << "no software renderer: " << SDL_GetError();
  const SDL_Color orange{255, 128, 0, 255}, blue{0, 0, 255, 128}, green{0, 255, 0, 255};
  // The two lists run in parallel and must be equally long.
  struct Frame {
    std::vector<SDL_Color> Asked;  // in draw order
    std::vector<bool> Baked;       // whether each was handed a baked copy
  };
  struct Case {
    const char* Name;
    std::vector<Frame> Frames;
    int64_t Bakes;
  };
  const Frame heldOrange{{orange}, {true}};
  // In the third case orange is baked in frame 1. Green gets null in frame 2, is baked in frame 3
  // and reuses that copy in frame 4, which makes two bakes.
  const Case cases[] = {
      {"one colour held", {{{orange}, {false}}, heldOrange, heldOrange, heldOrange}, 1},
      {"a colour that changes every frame is never baked",
       {{{orange}, {false}}, {{blue}, {false}}, {{green}, {false}}, {{orange}, {false}}},
       0},
      {"a new colour held is baked in its turn",
       {{{orange}, {false}}, heldOrange, {{green}, {false}}, {{green}, {true}}, {{green}, {true}}},
       2},
      // The baked colour keeps its copy; the other is drawn modulated, not baked over it.
      {"a copy drawn in two colours every frame",
       {{{orange}, {false}},
        heldOrange,
        {{orange, blue}, {true, false}},
        {{orange, blue}, {true, false}},
        {{orange, blue}, {true, false}},
        {{orange, blue}, {true, false}},
        {{orange, blue}, {true, false}}},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new SdlTint for each case starts the count and the colour history afresh.
    SdlTint tint;
    int64_t frame = 0;
    for (const Frame& f : c.Frames) {
      SCOPED_TRACE(frame);
      for (size_t i = 0; i < f.Asked.size(); ++i) {
        SDL_Texture* baked = tint.Get(t.Renderer, t.Source.get(), kSize, kSize, f.Asked[i], frame);
        EXPECT_EQ(baked != nullptr, f.Baked[i]) << "colour " << i;
      }
      ++frame;
    }
    EXPECT_EQ(tint.Bakes(), c.Bakes);
  }
}

TEST(SdlTintTest, ABakedCopyShowsWhatTheModulatedBlitWould) {
  SoftwareTarget t;
  if (!t.Renderer || !t.Source) GTEST_SKIP() << "no software renderer: " << SDL_GetError();
  for (SDL_Color c :
       {SDL_Color{255, 128, 0, 255}, SDL_Color{40, 200, 90, 128}, SDL_Color{255, 255, 255, 64}}) {
    SCOPED_TRACE(testing::Message()
                 << int{c.r} << "," << int{c.g} << "," << int{c.b} << "," << int{c.a});
    SdlTint tint;
    // The first request only makes the colour known; asking again in the next frame yields the
    // copy.
    ASSERT_EQ(tint.Get(t.Renderer, t.Source.get(), kSize, kSize, c, 0), nullptr);
    SDL_Texture* baked = tint.Get(t.Renderer, t.Source.get(), kSize, kSize, c, 1);
    ASSERT_NE(baked, nullptr);
    // These settings stay on the source, so from the second colour on Get bakes from a texture
    // that still carries the previous colour's, and the copy must not show them. On black, (40,
    // 200, 90) at alpha 128 comes out near (20, 100, 45).
    SDL_SetTextureColorMod(t.Source.get(), c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(t.Source.get(), c.a);
    const Uint32 modulated = t.DrawnOnBlack(t.Source.get());
    EXPECT_TRUE(Near(t.DrawnOnBlack(baked), modulated))
        << std::hex << t.DrawnOnBlack(baked) << " against " << modulated;
  }
}
