// The pause button, the audio panel and the exit pop-up of a battle, pressed through the UI.
#include <gtest/gtest.h>

#include "BattleTesting.h"
#include "GameScripts.h"
#include "Image.h"
#include "RectLayout.h"
#include "SceneObject.h"
#include "Slider.h"
#include "TestEngine.h"

namespace {

class PauseTest : public ::testing::Test {
 protected:
  // The settings are written before the battle scene loads, because it reads them as it starts.
  // Music is off but keeps a volume of 0.4, so a test can tell the switch from the slider.
  void SetUp() override {
    t.Profile->SetInt("GameMode", 0);
    t.Profile->SetInt("CurentLevel", 1);
    t.Profile->SetInt("Music", 0);
    t.Profile->SetFloat("MusicVolume", 0.4f);
    t.Profile->SetFloat("EffectsVolume", 0.75f);
    t.Profile->SetInt("Effects", 1);
    t.Game->GetScenes().LoadScene(2);
    t.Frames(2);
  }
  // A tap on a widget's centre: down on one frame, up on the next.
  void Tap(const std::string& path) {
    SceneObject* o = t.Find(path);
    // Leaves Tap before the null pointer is used. The test itself goes on, with the failure and
    // the path recorded.
    ASSERT_TRUE(o) << path;
    // The point comes from the widget's current screen rectangle, so a tap follows the layout and
    // needs no fixed coordinates.
    Vector2 at = o->GetComponent<RectLayout>()->ScreenRect().Center();
    t.Game->GetInput().SetPointer(true, at);
    t.Frames(1);
    t.Game->GetInput().SetPointer(false, at);
    t.Frames(1);
  }
  float Scale() { return t.Game->GetTime().TimeScale; }
  Image* PauseImage() { return t.Find("Canvas/TopBar/PauseButton")->GetComponent<Image>(); }
  TestEngine t{RegisterGameScripts, true};
};

}  // namespace

TEST_F(PauseTest, PauseTogglesPictureColourAndTimeScale) {
  // The picture shows what a tap will do, not the present state: a red pause sign while the game
  // runs, a green play sign while it is stopped.
  EXPECT_EQ(PauseImage()->Picture.Name, "pause");
  EXPECT_EQ(PauseImage()->Color, (Color{1, 0, 0, 1}));
  Tap("Canvas/TopBar/PauseButton");
  EXPECT_EQ(Scale(), 0.0f);
  EXPECT_EQ(PauseImage()->Picture.Name, "play");
  EXPECT_EQ(PauseImage()->Color, (Color{0, 1, 0, 1}));
  // Paused: the wave intro's countdown does not move.
  t.Frames(600);
  EXPECT_TRUE(BattleOf(t).InterludeNextWave());
  Tap("Canvas/TopBar/PauseButton");
  EXPECT_EQ(Scale(), 1.0f);
  EXPECT_EQ(PauseImage()->Picture.Name, "pause");
  EXPECT_EQ(PauseImage()->Color, (Color{1, 0, 0, 1}));
  // Slightly more than two seconds of running time end the intro, though 600 paused frames did
  // not.
  t.Frames(130);
  EXPECT_FALSE(BattleOf(t).InterludeNextWave());
}

TEST_F(PauseTest, TheAudioPanelShowsAndStoresTheSettings) {
  Tap("Canvas/TopBar/AudioButton");
  EXPECT_TRUE(t.Find("Canvas/PopUpAudio"));
  EXPECT_EQ(Scale(), 0.0f);
  auto* music = t.Find("Canvas/PopUpAudio/Panel/MusicSlider")->GetComponent<Slider>();
  EXPECT_FLOAT_EQ(music->Value(), 0.4f);
  // The check mark cannot be found while its switch is off, so its presence stands for the state.
  EXPECT_FALSE(t.Find("Canvas/PopUpAudio/Panel/MusicSwitch/MusicCheck")) << "music is off";
  EXPECT_TRUE(t.Find("Canvas/PopUpAudio/Panel/EffectsSwitch/EffectsCheck"));

  Tap("Canvas/PopUpAudio/Panel/MusicSwitch");
  EXPECT_EQ(t.Profile->GetInt("Music"), 1);
  EXPECT_TRUE(t.Find("Canvas/PopUpAudio/Panel/MusicSwitch/MusicCheck"));
  // The slider can be used only while its switch is on; the effects switch below shows the
  // opposite case.
  EXPECT_TRUE(music->Interactable);

  // Dragging the effects slider to 30 % stores it at once; the panel stays open.
  SceneObject* effects = t.Find("Canvas/PopUpAudio/Panel/EffectsSlider");
  Rect r = effects->GetComponent<RectLayout>()->ScreenRect();
  // A point 30 % of the width from the left edge: with the edge at 100 and a width of 200, x is
  // 160. The height is the middle of the slider.
  Vector2 at{r.Min.x + r.Size().x * 0.3f, r.Center().y};
  t.Game->GetInput().SetPointer(true, at);
  t.Frames(1);
  t.Game->GetInput().SetPointer(false, at);
  t.Frames(1);
  EXPECT_NEAR(t.Profile->GetFloat("EffectsVolume"), 0.3f, 1e-4);
  EXPECT_TRUE(t.Find("Canvas/PopUpAudio"));

  Tap("Canvas/PopUpAudio/Panel/EffectsSwitch");
  EXPECT_EQ(t.Profile->GetInt("Effects"), 0);
  EXPECT_FALSE(effects->GetComponent<Slider>()->Interactable);

  // Closing the panel also starts time again.
  Tap("Canvas/PopUpAudio/Panel/CloseButton");
  EXPECT_FALSE(t.Find("Canvas/PopUpAudio"));
  EXPECT_EQ(Scale(), 1.0f);
}

TEST_F(PauseTest, TheBackKeyHoldsTheExitPopUpAndNoResumes) {
  t.Game->GetInput().SetBack(true);
  // The key stays down for 30 frames, so a pop-up that toggled on each frame would be caught here.
  t.Frames(30);
  EXPECT_TRUE(t.Find("Canvas/ExitPopUp"));
  EXPECT_EQ(Scale(), 0.0f);
  t.Game->GetInput().SetBack(false);
  Tap("Canvas/ExitPopUp/Panel/NoButton");
  EXPECT_FALSE(t.Find("Canvas/ExitPopUp"));
  EXPECT_EQ(Scale(), 1.0f);
  EXPECT_FALSE(t.Game->GetApp().QuitRequested());
  t.Game->GetInput().SetBack(true);
  // One frame with the key down is needed to open the pop-up again before Yes can be tapped.
  t.Frames(1);
  t.Game->GetInput().SetBack(false);
  Tap("Canvas/ExitPopUp/Panel/YesButton");
  // Quitting is recorded as a request that can be read back, so the test keeps running after it.
  EXPECT_TRUE(t.Game->GetApp().QuitRequested());
}
