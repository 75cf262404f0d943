// The loading screen drawn by the SDL front end in an offscreen window: the progress bar shows
// exactly the filled part.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Camera.h"
#include "GameScripts.h"
#include "Image.h"
#include "RectLayout.h"
#include "SdlWindow.h"
#include "SpriteRenderer.h"
#include "TestEngine.h"
#include "services/LoadingScreenManager.h"

namespace {

// Scenes are drawn into an offscreen window, captured as a picture, and judged by single pixels. A
// place is given in logical or world coordinates and mapped through the window's view to a pixel
// of the capture, so the checks follow the window's size. Colours are compared with the top byte
// left out; this helper also lets each channel differ by up to 3. Where a test hands the window to
// the game as its front end, it takes it back before the window is destroyed.
bool IsColour(uint32_t argb, uint32_t rgb) {
  for (int shift : {0, 8, 16}) {
    int a = static_cast<int>((argb >> shift) & 0xff), b = static_cast<int>((rgb >> shift) & 0xff);
    if (std::abs(a - b) > 3) return false;
  }
  return true;
}

// The stream is a temporary, closed at the end of the statement, so the file is complete when this
// returns.
void Write(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

}  // namespace

TEST(SdlRenderTest, TheProgressBarShowsItsColourOnlyWhereItIsFilled) {
  // SDL reads the driver names when it starts its video and audio, so they must be set before the
  // window is created.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  TestEngine t{RegisterGameScripts, true};
  std::string error;
  auto window = SdlWindow::Create(CommandLine{}, *t.Game, error);
  if (!window) GTEST_SKIP() << "no offscreen window: " << error;
  t.Game->SetFrontEnd(window.get());
  t.Game->GetScenes().LoadScene(3);
  t.Frames(1);

  SceneObject* bar = t.Find("Canvas/Portrait/ProgressBar");
  ASSERT_TRUE(bar);
  Image* image = bar->GetComponent<Image>();
  const uint32_t barColour = 0xf2c14e;  // the scene's bar colour
  const Rect r = bar->GetComponent<RectLayout>()->ScreenRect();
  const float y = r.Center().y;
  // A tenth of the width in from either end keeps clear of the bar's edges. At a fill of 0.5 the
  // left point lies inside the filled part and the right one outside it.
  const Vector2 left{r.Min.x + r.Size().x * 0.1f, y}, right{r.Min.x + r.Size().x * 0.9f, y};

  struct Case {
    float Fill;
    bool LeftFilled, RightFilled;
  };
  for (Case c : {Case{0.0f, false, false}, Case{0.5f, true, false}, Case{1.0f, true, true}}) {
    SCOPED_TRACE(c.Fill);
    // No frame runs between setting the fill and capturing, so no script can change it in between.
    image->FillAmount = c.Fill;
    SdlWindow::Picture frame = window->Capture(*t.Game);
    // LogicalToDrawable gives drawable pixels, which index the picture correctly only if the two
    // have the same size.
    ASSERT_EQ(frame.Width, window->View().DrawableWidth());
    auto at = [&](Vector2 logical) {
      Vector2 p = window->View().LogicalToDrawable(logical);
      return frame.At(static_cast<int>(p.x), static_cast<int>(p.y));
    };
    EXPECT_EQ(IsColour(at(left), barColour), c.LeftFilled) << std::hex << at(left);
    EXPECT_EQ(IsColour(at(right), barColour), c.RightFilled) << std::hex << at(right);
  }
  // The window is declared after the engine and so is destroyed first; the game must not keep a
  // pointer to it.
  t.Game->SetFrontEnd(nullptr);
}

TEST(SdlRenderTest, F3ShowsAndHidesTheStatsOverlay) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  TestEngine t{RegisterGameScripts, true};
  std::string error;
  auto window = SdlWindow::Create(CommandLine{}, *t.Game, error);
  if (!window) GTEST_SKIP() << "no offscreen window: " << error;
  t.Game->SetFrontEnd(window.get());
  t.Game->GetScenes().LoadScene(3);
  t.Frames(1);

  // Bright pixels in the overlay's corner: its text is white on a dark panel.
  auto brightInCorner = [&] {
    SdlWindow::Picture frame = window->Capture(*t.Game);
    int bright = 0;
    // Only the left half of the top twelfth is scanned. A pixel counts when both blue and red are
    // above 192, so white text does, while a yellow such as f2c14e, with a blue of 4e, does not.
    for (int y = 0; y < frame.Height / 12; ++y)
      for (int x = 0; x < frame.Width / 2; ++x)
        if ((frame.At(x, y) & 0xff) > 0xc0 && ((frame.At(x, y) >> 16) & 0xff) > 0xc0) ++bright;
    return bright;
  };
  auto pressF3 = [&] {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_F3;
    SDL_PushEvent(&e);
    window->PollEvents(*t.Game);
  };
  // The top strip's right half: the panel stays in its corner, clear of the game's top bar.
  auto rightOfTop = [&] {
    SdlWindow::Picture frame = window->Capture(*t.Game);
    std::vector<uint32_t> pixels;
    // Columns start at three quarters of the width: in a frame 1200 wide, 900 to 1199.
    for (int y = 0; y < frame.Height / 12; ++y)
      for (int x = frame.Width * 3 / 4; x < frame.Width; ++x) pixels.push_back(frame.At(x, y));
    return pixels;
  };
  // Both baselines must be taken before the first key press. No frame runs during the comparisons,
  // so the scene stands still and the strip can be compared pixel for pixel.
  const int without = brightInCorner();
  const std::vector<uint32_t> clear = rightOfTop();
  pressF3();
  const int with = brightInCorner();
  EXPECT_EQ(rightOfTop(), clear);
  pressF3();
  EXPECT_GT(with, without + 100);
  // Captured after the second press, so the overlay must be gone without a trace.
  EXPECT_EQ(brightInCorner(), without);
  t.Game->SetFrontEnd(nullptr);
}

// The software renderer draws sprites from copies at their size and turn, and the road from tile
// copies: a turned bar lies where it was turned to, and a scrolling road leaves no seam.
TEST(SdlRenderTest, TurnedSpritesAndAScrollingTiledRoadDrawWhereTheyShould) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const std::filesystem::path root = std::filesystem::path(::testing::TempDir()) / "copies-assets";
  // Files left by an earlier run must not mix with this run's assets.
  std::filesystem::remove_all(root);
  Write(root / "scenes" / "build.json", R"({"scenes": ["test.json"]})");
  Write(root / "layers.json", R"({"layers": ["Default", "UI"]})");
  Write(root / "sprites" / "bar.svg",
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="100">)"
        R"(<rect width="20" height="100" fill="#ff0000"/></svg>)");
  Write(root / "sprites" / "tile.svg",
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64">)"
        R"(<rect width="64" height="64" fill="#00ff00"/></svg>)");
  // Neither tiling number is whole, so the road cannot be made of complete tiles alone and some
  // must be cut.
  Write(root / "materials" / "tile.json", R"({"texture": "tile", "tiling": [1.5, 3.3]})");
  TestEngine t{RegisterGameScripts, false, root};
  std::string error;
  auto window = SdlWindow::Create(CommandLine{}, *t.Game, error);
  if (!window) GTEST_SKIP() << "no offscreen window: " << error;
  // Unturned, the bar would reach from -0.5 to 0.5 upwards and only 0.1 to each side. After the
  // turn it covers (0.4, 0) and (-0.4, 0), while (0, 0.4) shows the road.
  t.Open(R"({"objects": [
    {"name": "Road", "position": [0, 0, 1],
     "components": {"SpriteRenderer": {"material": "tile", "size": [6, 10.8]}}},
    {"name": "Bar", "position": [0, 0, 0], "rotation": 90,
     "components": {"SpriteRenderer": {"sprite": "bar", "size": [0.2, 1.0]}}}]})");
  t.Frames(1);
  SpriteRenderer* road = t.Find("Road")->GetComponent<SpriteRenderer>();
  ASSERT_TRUE(road && road->Material);

  for (float offset : {0.0f, 0.13f, 0.5f, 0.77f, 2.31f}) {
    SCOPED_TRACE(offset);
    // Both directions scroll, at different rates. The last offset gives (1.155, 2.31), more than a
    // whole tile each way, so wrapping is covered too.
    road->Material->MainTextureOffset = {offset * 0.5f, offset};
    SdlWindow::Picture frame = window->Capture(*t.Game);
    auto at = [&](Vector2 world) {
      Vector2 p = window->View().LogicalToDrawable(Camera::WorldToScreen(world));
      return frame.At(static_cast<int>(p.x), static_cast<int>(p.y)) & 0xffffff;
    };
    // Turned a quarter counter-clockwise, the upright bar lies across.
    EXPECT_EQ(at({0.4f, 0.0f}), 0xff0000u);
    EXPECT_EQ(at({-0.4f, 0.0f}), 0xff0000u);
    EXPECT_EQ(at({0.0f, 0.4f}), 0x00ff00u);
    // Every pixel of two columns and two rows is road: no gap where tiles meet.
    int gaps = 0;
    const Letterbox::Area& vp = window->View().Viewport();
    // Running down a column crosses the seams between tiles above one another; the rows below
    // cross those between neighbours. One pixel is left out at each end, where the viewport's edge
    // may fall within a pixel. The lines chosen lie away from the bar in the centre.
    for (int y = static_cast<int>(vp.Y) + 1; y < static_cast<int>(vp.Y + vp.Height) - 1; ++y)
      for (int x : {static_cast<int>(vp.X + vp.Width * 0.2f), static_cast<int>(vp.X + 3)})
        if ((frame.At(x, y) & 0xffffff) != 0x00ff00u) ++gaps;
    for (int x = static_cast<int>(vp.X) + 1; x < static_cast<int>(vp.X + vp.Width) - 1; ++x)
      for (int y : {static_cast<int>(vp.Y + vp.Height * 0.1f), static_cast<int>(vp.Y + 3)})
        if ((frame.At(x, y) & 0xffffff) != 0x00ff00u) ++gaps;
    EXPECT_EQ(gaps, 0);
  }
  std::filesystem::remove_all(root);
}
