// The software renderer leaves out what a layer covering the whole view hides, and blits tinted
// pictures from copies in their colour: the picture must stay what it would be without either.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "Camera.h"
#include "GameScripts.h"
#include "Image.h"
#include "RectLayout.h"
#include "SdlRenderer.h"
#include "SdlWindow.h"
#include "SpriteRenderer.h"
#include "TestEngine.h"
#include "Text.h"

namespace {

void Write(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// A shift of 16 gives red, 8 green and 0 blue.
int Channel(uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xff); }

// Each channel within `slack` of rgb's.
bool Near(uint32_t argb, uint32_t rgb, int slack = 3) {
  // Alpha, in the top byte, is not compared. The slack allows for rounding in blends.
  for (int shift : {0, 8, 16})
    if (std::abs(Channel(argb, shift) - Channel(rgb, shift)) > slack) return false;
  return true;
}

// Rounds to the nearest step, so 0.5 becomes 127.5 and then 128 (0x80). Alpha is dropped.
uint32_t Rgb(const Color& c) {
  auto ch = [](float v) { return static_cast<uint32_t>(std::lround(v * 255.0f)); };
  return ch(c.r) << 16 | ch(c.g) << 8 | ch(c.b);
}

// A white car, a green road and a UI panel, the real SVG path of the textures.
class CoverScene {
 public:
  // Writes a small asset folder, starts an engine on it, opens a window of the given size and
  // loads the scene. The folder takes the running test's name, so a CoverScene can only be made
  // inside a test.
  explicit CoverScene(int width = 540, int height = 960)
      // A folder per test: ctest runs the tests of this file side by side.
      : root_(std::filesystem::path(::testing::TempDir()) /
              (std::string("cover-assets-") +
               ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    // SDL reads its drivers from the environment when it starts them, so these are set before the
    // window is created.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::filesystem::remove_all(root_);
    Write(root_ / "scenes" / "build.json", R"({"scenes": ["test.json"]})");
    Write(root_ / "layers.json", R"({"layers": ["Default", "UI"]})");
    Write(root_ / "sprites" / "car.svg",
          R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64">)"
          R"(<rect width="64" height="64" fill="#ffffff"/></svg>)");
    Write(root_ / "sprites" / "tile.svg",
          R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64">)"
          R"(<rect width="64" height="64" fill="#00ff00"/></svg>)");
    Write(root_ / "materials" / "tile.json", R"({"texture": "tile", "tiling": [2, 3]})");
    t_ = std::make_unique<TestEngine>(RegisterGameScripts, false, root_);
    CommandLine options;
    options.WindowWidth = width;
    options.WindowHeight = height;
    std::string error;
    Window = SdlWindow::Create(options, *t_->Game, error);
    Error = error;
    // Without a window the scene is not opened and the component pointers stay null, so each test
    // checks Window before it touches them.
    if (!Window) return;
    // The road's half size is 2.925 by 5.2. Stale, Panel and Label are siblings in the order they
    // are drawn: the panel lies over Stale and the label over both.
    t_->Open(R"({"objects": [
      {"name": "Road", "position": [0, 0, 1],
       "components": {"SpriteRenderer": {"material": "tile", "size": [5.85, 10.4]}}},
      {"name": "Car", "position": [0, -2, 0],
       "components": {"SpriteRenderer": {"sprite": "car", "size": [1, 1]}}},
      {"name": "Canvas", "layer": "UI",
       "components": {"Canvas": {"sortOrder": 1},
         "RectLayout": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}},
       "children": [
         {"name": "Stale", "components": {
           "RectLayout": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
           "Image": {"color": "#ff00ff"}}},
         {"name": "Panel", "components": {
           "RectLayout": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
           "Image": {"color": "#0000ff"}}},
         {"name": "Label", "components": {
           "RectLayout": {"anchorMin": [0, 0], "anchorMax": [1, 0.2], "size": [0, 0]},
           "Text": {"text": "still", "fontSize": 40, "color": "#ffffff"}}}]}]})");
    t_->Frames(1);
    Road = t_->Find("Road")->GetComponent<SpriteRenderer>();
    CarSprite = t_->Find("Car")->GetComponent<SpriteRenderer>();
    Stale = t_->Find("Canvas/Stale")->GetComponent<Image>();
    Panel = t_->Find("Canvas/Panel")->GetComponent<Image>();
    Label = t_->Find("Canvas/Label")->GetComponent<Text>();
  }
  // The window was made with a reference to the engine's game, so it goes first. Left to
  // themselves the members would go in reverse order of declaration, the engine before the window.
  // The assets are deleted once nothing uses them.
  ~CoverScene() {
    Window.reset();
    t_.reset();
    std::filesystem::remove_all(root_);
  }

  SdlWindow::Picture Capture() { return Window->Capture(*t_->Game); }
  // Frames drawn by one Present.
  int64_t Present() {
    // The counter's growth is the result: 1 for a frame drawn, 0 for one left as it was.
    const int64_t before = Window->FramesDrawn();
    Window->Present(*t_->Game);
    return Window->FramesDrawn() - before;
  }
  // The pixel that shows the world at `world`.
  uint32_t At(const SdlWindow::Picture& frame, Vector2 world) const {
    // Goes from world to logical view to the window's own pixels, then cuts to whole pixels. The
    // alpha byte is masked off so that the result compares with plain rgb values. The point must
    // lie within the view.
    Vector2 p = Window->View().LogicalToDrawable(Camera::WorldToScreen(world));
    return frame.At(static_cast<int>(p.x), static_cast<int>(p.y)) & 0xffffff;
  }
  RectLayout* PanelLayout() { return t_->Find("Canvas/Panel")->GetComponent<RectLayout>(); }

  std::unique_ptr<SdlWindow> Window;
  std::string Error;
  // These point at components of the loaded scene and do not own them; they are good only while
  // the engine lives.
  SpriteRenderer* Road = nullptr;
  SpriteRenderer* CarSprite = nullptr;
  Image* Stale = nullptr;
  Image* Panel = nullptr;
  Text* Label = nullptr;

 private:
  std::filesystem::path root_;
  std::unique_ptr<TestEngine> t_;
};

}  // namespace

// Each case first draws a magenta frame, so that a pixel left undrawn shows as magenta.
TEST(SdlCoverTest, OnlyWhatALayerCoveringTheWholeViewHidesIsLeftOut) {
  CoverScene s;
  if (!s.Window) GTEST_SKIP() << "no offscreen window: " << s.Error;
  const uint32_t background = Rgb(SdlRenderer::BackgroundColor);
  // The corner tells the road sizes apart: it lies inside 5.85 by 10.4, but outside a road 3.0
  // wide (half 1.5) and one 6.0 high (half 3). The car's centre is covered by the road in all of
  // them.
  const Vector2 car{0, -2}, corner{-2.7f, 4.9f};
  struct Case {
    const char* Name;
    Vector2 RoadSize;
    float RoadAlpha;
    Color Panel;  // alpha 0: no panel
    float PanelTop;
    uint32_t AtCar, AtCorner;
  };
  const Color none{0, 0, 0, 0}, blue{0, 0, 1, 1}, clearBlue{0, 0, 1, 0.5f};
  // Half-clear blue over the white car gives 0x8080ff, and over the green road 0x008080. The
  // translucent road's corner, 0x06870a, is half green plus half the background. That number is
  // written out, so it must follow BackgroundColor if that changes, while the two rows using
  // `background` do so by themselves.
  const Case cases[] = {
      {"road over the whole view", {5.85f, 10.4f}, 1.0f, none, 1.0f, 0xffffff, 0x00ff00},
      {"road narrower than the view", {3.0f, 10.4f}, 1.0f, none, 1.0f, 0xffffff, background},
      {"road shorter than the view", {5.85f, 6.0f}, 1.0f, none, 1.0f, 0xffffff, background},
      {"translucent road", {5.85f, 10.4f}, 0.5f, none, 1.0f, 0xffffff, 0x06870a},
      {"opaque panel over everything", {5.85f, 10.4f}, 1.0f, blue, 1.0f, 0x0000ff, 0x0000ff},
      {"translucent panel", {5.85f, 10.4f}, 1.0f, clearBlue, 1.0f, 0x8080ff, 0x008080},
      {"opaque panel over the top half", {5.85f, 10.4f}, 1.0f, blue, 0.5f, 0xffffff, 0x0000ff},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    s.Road->Size = c.RoadSize;
    s.Road->Tint = Color{1, 1, 1, c.RoadAlpha};
    s.Panel->Enabled = c.Panel.a > 0.0f;
    s.Panel->Color = c.Panel;
    // Anchors count upwards from the bottom: a PanelTop of 0.5 puts the lower edge at 0.5, so the
    // panel covers the corner and leaves the car showing.
    s.PanelLayout()->AnchorMin = {0.0f, c.PanelTop < 1.0f ? 1.0f - c.PanelTop : 0.0f};
    // Turned on again in each round, since the round before left it off.
    s.Stale->Enabled = true;
    s.Capture();
    s.Stale->Enabled = false;
    const SdlWindow::Picture frame = s.Capture();
    EXPECT_TRUE(Near(s.At(frame, car), c.AtCar)) << std::hex << s.At(frame, car);
    EXPECT_TRUE(Near(s.At(frame, corner), c.AtCorner)) << std::hex << s.At(frame, corner);
  }
}

// A window wider than 9:16: the bars beside the view are the bar colour, whatever was drawn.
TEST(SdlCoverTest, TheBarsBesideTheViewKeepTheirColour) {
  // At 960 high a 9:16 view is 540 wide, which leaves (800 - 540) / 2 = 130 pixels on each side.
  CoverScene s(800, 960);
  if (!s.Window) GTEST_SKIP() << "no offscreen window: " << s.Error;
  s.Panel->Enabled = false;
  s.Capture();
  s.Stale->Enabled = false;
  const SdlWindow::Picture frame = s.Capture();
  const Letterbox::Area& vp = s.Window->View().Viewport();
  // Makes sure that the columns read below, 2 and Width - 3, really lie in the bars.
  ASSERT_GT(vp.X, 10.0f);
  const uint32_t bar = Rgb(SdlRenderer::BarColor);
  for (int y : {0, frame.Height / 2, frame.Height - 1}) {
    // No slack: a bar is a plain fill, so even one step of difference means that something was
    // blended over it or left there.
    EXPECT_TRUE(Near(frame.At(2, y), bar, 0)) << std::hex << frame.At(2, y);
    EXPECT_TRUE(Near(frame.At(frame.Width - 3, y), bar, 0))
        << std::hex << frame.At(frame.Width - 3, y);
  }
  EXPECT_TRUE(Near(s.At(frame, {-2.7f, 4.9f}), 0x00ff00, 0));
}

// A tinted sprite is blitted with the tint applied at first and from a copy in its colour once
// the colour holds: both show the same colour, and a new colour shows at once.
TEST(SdlCoverTest, ATintedSpriteShowsItsColourWhenItHoldsAndWhenItChanges) {
  CoverScene s;
  if (!s.Window) GTEST_SKIP() << "no offscreen window: " << s.Error;
  s.Panel->Enabled = false;
  s.Stale->Enabled = false;
  struct Step {
    Color Tint;
    uint32_t Expected;  // over the green road
  };
  // The repeats are the point: they let a colour hold over several frames before it changes.
  // Orange at half alpha over green gives red 127.5 (0x80) and green 63.75 + 127.5, about 191
  // (0xbf). White at a quarter gives 63.75 (0x40) in red and blue, while green stays full.
  const Step steps[] = {{{1, 0.5f, 0, 0.5f}, 0x80bf00}, {{1, 0.5f, 0, 0.5f}, 0x80bf00},
                        {{1, 0.5f, 0, 0.5f}, 0x80bf00}, {{0, 0, 1, 1}, 0x0000ff},
                        {{0, 0, 1, 1}, 0x0000ff},       {{1, 1, 1, 0.25f}, 0x40ff40},
                        {{1, 1, 1, 0.25f}, 0x40ff40},   {{1, 1, 1, 0.25f}, 0x40ff40}};
  int frameNumber = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(++frameNumber);
    s.CarSprite->Tint = step.Tint;
    const SdlWindow::Picture frame = s.Capture();
    EXPECT_TRUE(Near(s.At(frame, {0, -2}), step.Expected)) << std::hex << s.At(frame, {0, -2});
  }
}

// A frame like the one on screen is neither drawn nor presented again; any change to what is
// drawn is, once.
TEST(SdlCoverTest, AStillFrameIsNotDrawnAgainAndAnyChangeIs) {
  CoverScene s;
  if (!s.Window) GTEST_SKIP() << "no offscreen window: " << s.Error;
  s.Stale->Enabled = false;
  // The panel is see-through so that changes to the road and the car beneath it still reach the
  // picture.
  s.Panel->Color = Color{0, 0, 1, 0.5f};
  // The first Present puts the scene as it stands on screen. The second must draw nothing, or the
  // counts below would prove nothing.
  s.Present();
  EXPECT_EQ(s.Present(), 0);
  Transform& car = s.CarSprite->Object().GetTransform();
  struct Change {
    const char* Name;
    std::function<void()> Apply;
  };
  // The changes add up, each applied to what the earlier ones left. The car is therefore hidden
  // only after its move, turn and tint, which would not show on a hidden sprite.
  const Change changes[] = {
      {"a sprite moves",
       [&] {
         car.Translate({0.01f, 0, 0});
       }},
      {"a sprite turns", [&] { car.SetRotation(3.0f); }},
      {"a sprite's tint",
       [&] {
         s.CarSprite->Tint = Color{1, 0, 0, 1};
       }},
      {"a sprite hidden", [&] { s.CarSprite->Enabled = false; }},
      {"the road scrolls",
       [&] {
         // The road's texture is one flat green, so scrolling it should leave the pixels alike; it
         // must count as a change all the same.
         s.Road->Material->MainTextureOffset = {0, 0.01f};
       }},
      {"a panel's colour",
       [&] {
         s.Panel->Color = Color{0, 1, 0, 0.5f};
       }},
      {"a panel fades", [&] { s.Panel->FadeAlpha = 0.9f; }},
      {"a text's value", [&] { s.Label->Value = "moved"; }},
      {"a text's colour",
       [&] {
         s.Label->Color = Color{1, 1, 0, 1};
       }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.Name);
    c.Apply();
    EXPECT_EQ(s.Present(), 1);
    // The second Present must be still again, which also gives the next change a settled frame to
    // start from.
    EXPECT_EQ(s.Present(), 0);
  }
}
