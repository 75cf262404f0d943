// The SDL front end's keys: steering from arrows and WASD, the back and pause keys, taps that
// begin and end inside one poll.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "Input.h"
#include "SdlWindow.h"
#include "TestEngine.h"

namespace {

class SdlInputTest : public ::testing::Test {
 protected:
  // SDL reads the driver names when it starts, so they are set before the window is created. A
  // skip here keeps the test body from running with a null window. The last call polls the window
  // directly, not through Poll(), so the first Poll() of a test still runs no frame.
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string error;
    window = SdlWindow::Create(CommandLine{}, *t.Game, error);
    if (!window) GTEST_SKIP() << "no offscreen window: " << error;
    window->PollEvents(*t.Game);
  }
  // Only queues the event; the front end learns of it at the next poll. Both the scancode and the
  // matching key symbol are filled in, as in an event from a real keyboard. SDL's own keyboard
  // state is not changed by a pushed event.
  void Key(SDL_Scancode code, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = SDL_GetKeyFromScancode(code);
    SDL_PushEvent(&e);
  }
  // A poll, then what the frame that follows it sees; the frame runs at the next poll.
  Input& Poll() {
    // The frame belonging to the previous poll runs first, so the caller can look at the input
    // between a poll and its frame. From the second call on, each call moves the game on by one
    // frame.
    if (polled) t.Frames(1);
    polled = true;
    window->PollEvents(*t.Game);
    return t.Game->GetInput();
  }
  bool polled = false;
  TestEngine t{[](ScriptRegistry&) {}, true};
  // Declared after t so that it is destroyed first, while the game it was created with still
  // exists.
  std::unique_ptr<SdlWindow> window;
};

}  // namespace

TEST_F(SdlInputTest, ArrowsAndWasdSteerWithDiagonalsNoLongerThanOne) {
  struct Case {
    std::vector<SDL_Scancode> Keys;
    Vector2 Steer;
  };
  const float d = 1.0f / std::sqrt(2.0f);
  // Opposite keys cancel, and two keys for the same direction count once: left with A gives -1,
  // not -2. Up with D gives about 0.707 on each axis, a vector of length 1.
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
    // The keys are released and polled before the next case, which would otherwise start with them
    // still held.
    EXPECT_FALSE(Poll().Steering());
  }
}

TEST_F(SdlInputTest, ATapOfBackOrPauseInsideOnePollStillReachesTheGameForOneFrame) {
  for (SDL_Scancode code : {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_P}) {
    const bool back = code == SDL_SCANCODE_ESCAPE;
    Key(code, true);
    // Down and up are both queued before the poll, so by its end the key is already up. The press
    // has to be remembered to be seen at all.
    Key(code, false);
    Input& input = Poll();
    EXPECT_EQ(input.BackHeld(), back);
    EXPECT_EQ(input.PausePressed(), !back);
    // Runs the one frame that saw the tap, then polls again with nothing queued. The input
    // reference taken above shows the new state.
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
  // SDL finds a joystick by instance id only if it has been opened. The test never opens it, so a
  // non-null result means the front end did, during the poll above.
  SDL_Joystick* pad = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device));
  ASSERT_TRUE(pad) << "the front end opened it";

  struct Case {
    Sint16 X, Y;
    Vector2 Steer;
  };
  const float half = (0.5f - 0.2f) / 0.8f;  // half a push, past a dead zone of 0.2
  // SDL's stick y grows downwards while the steering y grows upwards, hence the changed signs.
  // 16384 is half of the full throw, and half comes to 0.3 / 0.8 = 0.375. The push of 3000 on both
  // axes is about 0.13 long, inside the dead zone, and gives nothing.
  for (Case c : {Case{0, 0, {0, 0}}, Case{32767, 0, {1, 0}}, Case{0, -32767, {0, 1}},
                 Case{0, 16384, {0, -half}}, Case{3000, -3000, {0, 0}}}) {
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, c.X);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, c.Y);
    // Setting a virtual axis or button only stores the value; this update turns it into the
    // joystick state and events that the next poll sees.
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
  // Lets the front end take in the removal while its window still exists.
  Poll();
}
