// What the battle shows on top of the field: the steering hint until the first press or steering
// key, and the pause overlay while the pause button alone holds the battle.
#include <gtest/gtest.h>

#include "GameScripts.h"
#include "Input.h"
#include "RectLayout.h"
#include "SceneObject.h"
#include "TestEngine.h"
#include "Text.h"

namespace {

// GoogleTest builds a new fixture for each test, so no profile value, scene or pause carries over
// from one test to the next.
class BattleHintsTest : public ::testing::Test {
 protected:
  // The mode and level go into the profile before the scene loads, so a battle that reads them
  // while starting finds them set. The two frames let the scene start before a test looks at it.
  void SetUp() override {
    t.Profile->SetInt("GameMode", 0);
    t.Profile->SetInt("CurentLevel", 1);
    t.Game->GetScenes().LoadScene(2);
    t.Frames(2);
  }
  // Press and release each get a frame of their own, so the scene sees both states. A failed
  // ASSERT_TRUE leaves only this helper, and the test that called it runs on.
  void Tap(const std::string& path) {
    SceneObject* o = t.Find(path);
    ASSERT_TRUE(o) << path;
    Vector2 at = o->GetComponent<RectLayout>()->ScreenRect().Center();
    t.Game->GetInput().SetPointer(true, at);
    t.Frames(1);
    t.Game->GetInput().SetPointer(false, at);
    t.Frames(1);
  }
  // A missing object counts as hidden, so a mistyped path would satisfy EXPECT_FALSE. The tests
  // also expect each path to be shown at some point, which guards against that.
  bool Shown(const std::string& path) {
    SceneObject* o = t.Find(path);
    return o && o->ActiveInHierarchy();
  }
  TestEngine t{RegisterGameScripts, true};
};

}  // namespace

TEST_F(BattleHintsTest, TheSteeringHintStaysUntilTheFirstPressOrSteeringKey) {
  for (bool byKey : {false, true}) {
    // GoogleTest has already run this once. The repeat reloads the scene in the same engine, so
    // the key pass starts with the hint showing again after the pointer pass removed it.
    SetUp();
    ASSERT_TRUE(Shown("Canvas/SteerHint"));
    t.Frames(600);
    EXPECT_TRUE(Shown("Canvas/SteerHint")) << "ten seconds without a press";
    Input& input = t.Game->GetInput();
    if (byKey) {
      input.SetSteer({-1.0f, 0.0f});
      t.Frames(1);
      input.SetSteer({});
    } else {
      input.SetPointerWorld(true, {1.0f, -2.0f});
      t.Frames(1);
      input.SetPointerWorld(false, {1.0f, -2.0f});
    }
    t.Frames(1);
    EXPECT_FALSE(Shown("Canvas/SteerHint")) << byKey;
    input.SetPointerWorld(true, {1.0f, -2.0f});
    t.Frames(30);
    input.SetPointerWorld(false, {1.0f, -2.0f});
    t.Frames(1);
    EXPECT_FALSE(Shown("Canvas/SteerHint")) << "and it does not come back";
  }
}

TEST_F(BattleHintsTest, TheOverlayShowsWhileThePauseButtonAloneHoldsTheBattle) {
  EXPECT_FALSE(Shown("Canvas/PauseOverlay"));
  Tap("Canvas/TopBar/PauseButton");
  EXPECT_TRUE(Shown("Canvas/PauseOverlay"));
  EXPECT_EQ(t.Find("Canvas/PauseOverlay/Title")->GetComponent<Text>()->Value, "PAUSED");
  Tap("Canvas/TopBar/PauseButton");
  EXPECT_FALSE(Shown("Canvas/PauseOverlay")) << "resumed";

  // The audio panel stops the battle with its own backdrop, and closing it resumes the battle
  // although the button still shows its paused picture.
  Tap("Canvas/TopBar/PauseButton");
  Tap("Canvas/TopBar/AudioButton");
  EXPECT_FALSE(Shown("Canvas/PauseOverlay")) << "the panel is in front";
  Tap("Canvas/PopUpAudio/Panel/CloseButton");
  EXPECT_EQ(t.Game->GetTime().TimeScale, 1.0f);
  EXPECT_FALSE(Shown("Canvas/PauseOverlay")) << "running, whatever the button shows";
  // The button still counts as paused here, so this press only brings it back in step with the
  // running battle. The next one pauses.
  Tap("Canvas/TopBar/PauseButton");
  EXPECT_FALSE(Shown("Canvas/PauseOverlay")) << "that press keeps the battle running";
  Tap("Canvas/TopBar/PauseButton");
  EXPECT_TRUE(Shown("Canvas/PauseOverlay"));
}

TEST_F(BattleHintsTest, ThePauseKeyPressesThePauseButtonUnlessAPopUpCoversIt) {
  Input& input = t.Game->GetInput();
  // The key is released for a frame, so a second call counts as a new press.
  auto pauseKey = [&] {
    input.SetPauseKey(true);
    t.Frames(1);
    input.SetPauseKey(false);
    t.Frames(1);
  };
  pauseKey();
  EXPECT_EQ(t.Game->GetTime().TimeScale, 0.0f);
  EXPECT_TRUE(Shown("Canvas/PauseOverlay"));
  pauseKey();
  EXPECT_EQ(t.Game->GetTime().TimeScale, 1.0f);

  input.SetBack(true);
  t.Frames(1);
  input.SetBack(false);
  t.Frames(1);
  ASSERT_TRUE(Shown("Canvas/ExitPopUp"));
  pauseKey();
  EXPECT_EQ(t.Game->GetTime().TimeScale, 0.0f) << "the exit question keeps the battle stopped";
  EXPECT_FALSE(Shown("Canvas/PauseOverlay"));
  Tap("Canvas/ExitPopUp/Panel/NoButton");
  // The key pressed under the question left no pause behind to outlast it.
  EXPECT_EQ(t.Game->GetTime().TimeScale, 1.0f);
}
