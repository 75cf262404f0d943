// Presses reach the topmost widget that takes them; buttons call their bound operations.
#include <gtest/gtest.h>

#include "Button.h"
#include "Input.h"
#include "RectLayout.h"
#include "ScriptClass.h"
#include "Slider.h"
#include "TestEngine.h"

namespace {

// Shared by the whole file because the engine creates the Panel itself and a test has no list to
// hand it. The fixture empties it before each test.
std::vector<std::string> calls;

class Panel : public SceneScript {
 public:
  // These names are what the scene's listeners refer to, so renaming one here means changing the
  // scene text as well.
  static void Describe(ScriptClassBuilder<Panel>& c) {
    c.Operation("Buy", &Panel::Buy)
        .Operation("Toggle", &Panel::Toggle)
        .Operation("SetVolume", &Panel::SetVolume);
  }
  void Buy(int item) { calls.push_back("Buy " + std::to_string(item)); }
  void Toggle(bool on) { calls.push_back(on ? "Toggle on" : "Toggle off"); }
  // std::to_string prints six decimals, so 0.75 is logged as "Volume 0.750000".
  void SetVolume(float v) { calls.push_back("Volume " + std::to_string(v)); }
};

void Register(ScriptRegistry& r) { r.Register<Panel>("Panel"); }

// Two buttons side by side; a lock cover lies over the right one; a slider below.
const char* kScene = R"({"objects": [
  {"name": "Logic", "scripts": [{"class": "Panel"}]},
  {"name": "Canvas", "components": {"Canvas": {}, "RectLayout": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}},
   "children": [
    {"name": "Left", "components": {"RectLayout": {"position": [-300, 0], "size": [400, 200]}, "Image": {},
       "Button": {"key": "pause",
                  "onClick": [{"object": "Logic", "script": "Panel", "operation": "Buy", "argument": 2},
                              {"object": "Logic", "script": "Panel", "operation": "Toggle", "argument": true}]}}},
    {"name": "Right", "components": {"RectLayout": {"position": [300, 0], "size": [400, 200]}, "Image": {},
       "Button": {"key": "back", "onClick": [{"object": "Logic", "script": "Panel", "operation": "Buy", "argument": 3}]}}},
    {"name": "Cover", "components": {"RectLayout": {"position": [300, 0], "size": [400, 200]}, "Image": {}}},
    {"name": "Volume", "components": {"RectLayout": {"position": [0, -400], "size": [800, 80]}, "Image": {},
       "Slider": {"value": 0.5, "onValueChanged": [{"object": "Logic", "script": "Panel", "operation": "SetVolume"}]}}}
  ]}]})";

class UiEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    calls.clear();
    t.Open(kScene);
    t.Frames(1);
  }
  // Down on one frame, up on the next, at a logical screen point.
  void Tap(Vector2 p) {
    // Each change of the pointer gets a frame of its own; set both ways before one frame, the
    // press would be overwritten by the release.
    t.Game->GetInput().SetPointer(true, p);
    t.Frames(1);
    t.Game->GetInput().SetPointer(false, p);
    t.Frames(1);
  }
  // Constructed with the registration function before SetUp opens the scene, so the Panel class is
  // known when the scene asks for it.
  TestEngine t{Register};
};

// The logical screen is 1080 by 1920 with its centre at (540, 960), and positions in the scene
// count from there. The buttons are 400 wide, so the left one spans x from 40 to 440 and the right
// one from 640 to 1040.
constexpr Vector2 kLeft{540 - 300, 960}, kRight{540 + 300, 960};

}  // namespace

TEST_F(UiEventsTest, AButtonCallsItsListenersInOrderWithTheirArguments) {
  Tap(kLeft);
  EXPECT_EQ(calls, (std::vector<std::string>{"Buy 2", "Toggle on"}));
}

TEST_F(UiEventsTest, ALockCoverTakesThePress) {
  // The cover has the same rectangle as the right button and comes later in the scene, so it lies
  // on top. It has no listeners, yet it stops the press from reaching the button below.
  Tap(kRight);
  EXPECT_TRUE(calls.empty());
  t.Find("Canvas/Cover")->SetActive(false);
  Tap(kRight);
  EXPECT_EQ(calls, (std::vector<std::string>{"Buy 3"}));
}

TEST_F(UiEventsTest, OnlyAPressAndReleaseOverTheSameEnabledButtonClicks) {
  t.Game->GetInput().SetPointer(true, kLeft);
  t.Frames(1);
  t.Game->GetInput().SetPointer(false, {540, 1700});  // released elsewhere
  t.Frames(1);
  // Even a full tap on the button must do nothing once it is not interactable.
  t.Find("Canvas/Left")->GetComponent<Button>()->Interactable = false;
  Tap(kLeft);
  EXPECT_TRUE(calls.empty());
}

TEST_F(UiEventsTest, DraggingASliderReportsItsValue) {
  auto* slider = t.Find("Canvas/Volume")->GetComponent<Slider>();
  // The track is centred on x = 540 and spans 140 to 940, so 740 gives (740 - 140) / 800 = 0.75.
  // Its y is 960 - 400 = 560.
  t.Game->GetInput().SetPointer(true, {540 + 200, 560});  // 3/4 along the 800-wide track
  t.Frames(1);
  EXPECT_FLOAT_EQ(slider->Value(), 0.75f);
  t.Game->GetInput().SetPointer(false, {540 + 200, 560});
  t.Frames(1);
  // One entry for the move from 0.5 to 0.75; releasing at the same point reports nothing more.
  EXPECT_EQ(calls, (std::vector<std::string>{"Volume 0.750000"}));
}

TEST_F(UiEventsTest, AKeyClicksItsButtonOncePerPressOnlyWhereAFingerCouldReachIt) {
  Input& input = t.Game->GetInput();
  input.SetPauseKey(true);
  t.Frames(3);
  EXPECT_EQ(calls, (std::vector<std::string>{"Buy 2", "Toggle on"})) << "once for a held key";
  input.SetPauseKey(false);
  t.Frames(1);
  // After a frame with the key up, a new press clicks again, adding two more calls for four in
  // all.
  input.SetPauseKey(true);
  t.Frames(1);
  EXPECT_EQ(calls.size(), 4u);

  calls.clear();
  input.SetBack(true);
  t.Frames(1);
  EXPECT_TRUE(calls.empty()) << "the back button lies under the lock cover";
  EXPECT_TRUE(input.BackHeld()) << "so the key stays the game's";
}

TEST_F(UiEventsTest, AMouseLightsTheButtonUnderItAndAPressShowsWhileOverItsButton) {
  Input& input = t.Game->GetInput();
  auto* left = t.Find("Canvas/Left")->GetComponent<Button>();
  auto* right = t.Find("Canvas/Right")->GetComponent<Button>();
  const Color base{0.2f, 0.4f, 0.6f, 1.0f};
  struct Case {
    bool Hovering;
    Vector2 At;
    bool LeftLit, RightLit;
  };
  // In turn: a mouse over the free button, a mouse over the covered one, a pointer that does not
  // hover (as with a finger), and a mouse over empty space.
  for (Case c : {Case{true, kLeft, true, false}, Case{true, kRight, false, false},
                 Case{false, kLeft, false, false}, Case{true, {20, 20}, false, false}}) {
    input.SetHovering(c.Hovering);
    input.SetPointer(false, c.At);
    t.Frames(1);
    EXPECT_EQ(left->Hovered, c.LeftLit) << c.At.x << " " << c.Hovering;
    EXPECT_EQ(right->Hovered, c.RightLit) << "the cover is over it";
  }
  input.SetPointer(false, kLeft);
  input.SetHovering(true);
  t.Frames(1);
  Color lit = left->Tinted(base);
  EXPECT_GT(lit.r, base.r);
  // Lighting changes the colour but leaves the opacity alone.
  EXPECT_EQ(lit.a, base.a);

  input.SetPointer(true, kLeft);
  t.Frames(1);
  EXPECT_TRUE(left->Pressed);
  EXPECT_FALSE(left->Hovered) << "a held pointer does not hover";
  EXPECT_LT(left->Tinted(base).r, base.r) << "pressed looks darker";
  input.SetPointer(true, {20, 20});
  t.Frames(1);
  EXPECT_FALSE(left->Pressed) << "dragged off: the release would not click";
  input.SetPointer(true, kLeft);
  t.Frames(1);
  EXPECT_TRUE(left->Pressed);
  input.SetPointer(false, kLeft);
  t.Frames(1);
  EXPECT_FALSE(left->Pressed);
  // The whole press, including the drag off and back, counts as one click, because it began and
  // ended over the same button.
  EXPECT_EQ(calls, (std::vector<std::string>{"Buy 2", "Toggle on"}));

  left->Interactable = false;
  // The mouse still rests on the button here, so the lower opacity has to win over the lighting.
  EXPECT_LT(left->Tinted(base).a, base.a) << "a disabled button is greyed, lit or not";
}
