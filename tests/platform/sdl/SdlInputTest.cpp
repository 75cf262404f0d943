// The SDL front end's keys and pointer: steering from arrows and WASD, the back and pause keys,
// the mouse and the first finger, taps that begin and end inside one poll.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

#include "Input.h"
#include "OffscreenWindow.h"
#include "TestEngine.h"

namespace {

// Synthetic SDL events go onto SDL's own queue and are read back as the game's Input, so the path
// from event to steering, buttons and pointer is tested without a device in hand. The helpers that
// push events only queue them; nothing reaches the game until Poll, which hands the whole queue to
// the window. What a test reads after Poll is the state the coming frame will see, because that
// frame runs only when Poll is called again. Tests therefore push first, poll once, check, and
// poll again to see what the frame left behind.
class SdlInputTest : public ::testing::Test {
 protected:
  // A skip here also keeps the test body from running, so tests may use the window unchecked. The
  // poll at the end takes in events that opening the window may have queued, before a test pushes
  // its own.
  void SetUp() override {
    std::string error;
    window = OffscreenWindow(*t.Game, error);
    if (!window) GTEST_SKIP() << "no offscreen window: " << error;
    window->PollEvents(*t.Game);
  }
  void Key(SDL_Scancode code, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = SDL_GetKeyFromScancode(code);
    SDL_PushEvent(&e);
  }
  // SDL_Event is a union, so a motion and a button event must fill different members. Passing
  // SDL_TOUCH_MOUSEID as `which` marks a mouse event that SDL made from a touch.
  void Mouse(Uint32 type, int x, int y, Uint32 which = 0, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.which = which;
      e.motion.x = x;
      e.motion.y = y;
    } else {
      e.button.which = which;
      e.button.button = button;
      e.button.x = x;
      e.button.y = y;
    }
    SDL_PushEvent(&e);
  }
  void Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    SDL_PushEvent(&e);
  }
  // A poll, then what the frame that follows it sees; the frame runs at the next poll.
  Input& Poll() {
    // The first poll has no frame to run. Each later one first runs the frame that sees the
    // previous poll's state, so a tap gets exactly one frame before it is checked for having gone.
    if (polled) t.Frames(1);
    polled = true;
    window->PollEvents(*t.Game);
    return t.Game->GetInput();
  }
  bool polled = false;
  TestEngine t{[](ScriptRegistry&) {}, true};
  // Declared after the engine so that it is destroyed first, while the Game it was opened on still
  // exists.
  std::unique_ptr<SdlWindow> window;
};

}  // namespace

TEST_F(SdlInputTest, ArrowsAndWasdSteerWithDiagonalsNoLongerThanOne) {
  struct Case {
    std::vector<SDL_Scancode> Keys;
    Vector2 Steer;
  };
  // About 0.707, which gives the pair (d, d) a length of 1; two keys simply added would give (1,
  // 1), of length 1.414.
  const float d = 1.0f / std::sqrt(2.0f);
  const std::vector<Case> cases = {
      {{}, {0, 0}},
      {{SDL_SCANCODE_RIGHT}, {1, 0}},
      {{SDL_SCANCODE_A}, {-1, 0}},
      {{SDL_SCANCODE_W}, {0, 1}},
      {{SDL_SCANCODE_DOWN}, {0, -1}},
      {{SDL_SCANCODE_UP, SDL_SCANCODE_D}, {d, d}},
      {{SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT}, {0, 0}},
      {{SDL_SCANCODE_LEFT, SDL_SCANCODE_A}, {-1, 0}},
  };
  for (const Case& c : cases) {
    for (SDL_Scancode k : c.Keys) Key(k, true);
    Vector2 steer = Poll().Steer();
    EXPECT_NEAR(steer.x, c.Steer.x, 1e-5f) << c.Keys.size();
    EXPECT_NEAR(steer.y, c.Steer.y, 1e-5f) << c.Keys.size();
    EXPECT_FALSE(t.Game->GetInput().PointerHeld()) << "keys are not a finger on the UI";
    for (SDL_Scancode k : c.Keys) Key(k, false);
    // Releasing the keys must bring steering back to nothing, or the next case would start with
    // them still held.
    EXPECT_FALSE(Poll().Steering());
  }
}

TEST_F(SdlInputTest, ATapOfBackOrPauseInsideOnePollStillReachesTheGameForOneFrame) {
  for (SDL_Scancode code : {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_P}) {
    const bool back = code == SDL_SCANCODE_ESCAPE;
    // Both events are queued before a single poll, so the key is already up when the poll ends.
    // The press must still be reported once, and be gone after the next poll has run its frame.
    Key(code, true);
    Key(code, false);
    Input& input = Poll();
    EXPECT_EQ(input.BackHeld(), back);
    EXPECT_EQ(input.PausePressed(), !back);
    Poll();
    EXPECT_FALSE(input.BackHeld());
    EXPECT_FALSE(input.PausePressed());
  }
}

TEST_F(SdlInputTest, AControllersLeftStickSteersPastItsDeadZoneAndStartAndBArePauseAndBack) {
  // An offscreen window never has the focus, without which SDL holds back controller input.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  const int device = SDL_JoystickAttachVirtualEx(&desc);
  if (device < 0) GTEST_SKIP() << "no virtual controller: " << SDL_GetError();
  Poll();  // the controller arrives
  // SDL finds a joystick by instance ID only while it is open. The test never opens it, so a
  // result shows that the poll above did.
  SDL_Joystick* pad = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device));
  ASSERT_TRUE(pad) << "the front end opened it";

  struct Case {
    Sint16 X, Y;
    Vector2 Steer;
  };
  // The range from 0.2 to 1 is stretched to 0 to 1, so half a push gives 0.3 / 0.8 = 0.375. SDL's
  // Y axis grows downwards, hence the minus sign for 16384 below. The push of 3000 each way is
  // about 0.13 long and stays inside the dead zone.
  const float half = (0.5f - 0.2f) / 0.8f;  // half a push, past a dead zone of 0.2
  for (Case c : {Case{0, 0, {0, 0}}, Case{32767, 0, {1, 0}}, Case{0, -32767, {0, 1}},
                 Case{0, 16384, {0, -half}}, Case{3000, -3000, {0, 0}}}) {
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, c.X);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, c.Y);
    // The virtual axes are only stored until SDL updates its joysticks, so this must come before
    // the poll.
    SDL_JoystickUpdate();
    Vector2 steer = Poll().Steer();
    EXPECT_NEAR(steer.x, c.Steer.x, 0.01f) << c.X << ", " << c.Y;
    EXPECT_NEAR(steer.y, c.Steer.y, 0.01f) << c.X << ", " << c.Y;
  }
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0);
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, 0);

  for (SDL_GameControllerButton button : {SDL_CONTROLLER_BUTTON_START, SDL_CONTROLLER_BUTTON_B}) {
    const bool back = button == SDL_CONTROLLER_BUTTON_B;
    SDL_JoystickSetVirtualButton(pad, button, SDL_PRESSED);
    SDL_JoystickUpdate();
    Input& input = Poll();
    EXPECT_EQ(input.PausePressed(), !back);
    EXPECT_EQ(input.BackHeld(), back);
    SDL_JoystickSetVirtualButton(pad, button, SDL_RELEASED);
    SDL_JoystickUpdate();
    Poll();
    EXPECT_FALSE(Poll().BackHeld());
  }
  SDL_JoystickDetachVirtual(device);
  Poll();
}

TEST_F(SdlInputTest, TheMouseAndTheFirstFingerAreThePointerAndTheirTapsLastAFrame) {
  // The window opens at its default size: fingers are fractions of it.
  const CommandLine defaults;
  const float fw = static_cast<float>(defaults.WindowWidth);
  const float fh = static_cast<float>(defaults.WindowHeight);
  // The steps share one window and run in order, each starting from what the last one left: the
  // drag counts as held only because the button went down in the step before.
  struct Step {
    const char* What;
    std::function<void()> Events;
    bool Held;
    Vector2 At;  // in window points; checked while held
  };
  const std::vector<Step> steps = {
      {"mouse down", [&] { Mouse(SDL_MOUSEBUTTONDOWN, 100, 200); }, true, {100, 200}},
      {"drag", [&] { Mouse(SDL_MOUSEMOTION, 120, 210); }, true, {120, 210}},
      {"mouse up", [&] { Mouse(SDL_MOUSEBUTTONUP, 120, 210); }, false, {}},
      {"tap in one poll",
       [&] {
         Mouse(SDL_MOUSEBUTTONDOWN, 50, 60);
         Mouse(SDL_MOUSEBUTTONUP, 50, 60);
       },
       true,
       {50, 60}},
      {"the tap's next frame", [] {}, false, {}},
      {"right button", [&] { Mouse(SDL_MOUSEBUTTONDOWN, 10, 10, 0, SDL_BUTTON_RIGHT); }, false, {}},
      {"right button up",
       [&] { Mouse(SDL_MOUSEBUTTONUP, 10, 10, 0, SDL_BUTTON_RIGHT); },
       false,
       {}},
      {"a mouse press made from a touch",
       [&] { Mouse(SDL_MOUSEBUTTONDOWN, 30, 30, SDL_TOUCH_MOUSEID); },
       false,
       {}},
      {"first finger",
       [&] { Finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f); },
       true,
       {0.5f * fw, 0.25f * fh}},
      {"a second finger and the mouse wait",
       [&] {
         // Finger 7 is still down, so the pointer must stay at its place. The mouse press gets no
         // matching release, yet the pointer must read as released once finger 7 lifts: a press
         // that had to wait is not taken up later.
         Finger(SDL_FINGERDOWN, 8, 0.1f, 0.1f);
         Finger(SDL_FINGERMOTION, 8, 0.2f, 0.2f);
         Mouse(SDL_MOUSEMOTION, 5, 5);
         Mouse(SDL_MOUSEBUTTONDOWN, 5, 5);
       },
       true,
       {0.5f * fw, 0.25f * fh}},
      {"the first finger moves",
       [&] { Finger(SDL_FINGERMOTION, 7, 0.5f, 0.5f); },
       true,
       {0.5f * fw, 0.5f * fh}},
      {"the second finger lifts",
       [&] { Finger(SDL_FINGERUP, 8, 0.2f, 0.2f); },
       true,
       {0.5f * fw, 0.5f * fh}},
      {"the first finger lifts", [&] { Finger(SDL_FINGERUP, 7, 0.6f, 0.5f); }, false, {}},
      {"a finger tap in one poll",
       [&] {
         Finger(SDL_FINGERDOWN, 9, 0.25f, 0.75f);
         Finger(SDL_FINGERUP, 9, 0.25f, 0.75f);
       },
       true,
       {0.25f * fw, 0.75f * fh}},
      {"the finger tap's next frame", [] {}, false, {}},
  };
  for (const Step& step : steps) {
    step.Events();
    Input& input = Poll();
    EXPECT_EQ(input.PointerHeld(), step.Held) << step.What;
    if (!step.Held) continue;
    // The steps are in window points but Input reports logical coordinates, so the expected place
    // goes through the window's own view.
    const Vector2 at = window->View().WindowToLogical(step.At);
    EXPECT_NEAR(input.PointerPosition().x, at.x, 1e-3f) << step.What;
    EXPECT_NEAR(input.PointerPosition().y, at.y, 1e-3f) << step.What;
  }
}
