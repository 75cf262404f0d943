// The loading screen between two scenes: bar, texts, the real-time pause and the fades.
#include <gtest/gtest.h>

#include <fstream>

#include "GameScripts.h"
#include "Image.h"
#include "SceneObject.h"
#include "TestEngine.h"
#include "Text.h"
#include "services/LoadingScreenManager.h"

namespace {

class LoadingScreenTest : public ::testing::Test {
 protected:
  Image* Bar() { return t.Find("Canvas/Portrait/ProgressBar")->GetComponent<Image>(); }
  Text* Label() { return t.Find("Canvas/Portrait/LoadingText")->GetComponent<Text>(); }
  int Active() { return t.Game->GetScenes().ActiveBuildIndex(); }
  TestEngine t{RegisterGameScripts, true};
};

}  // namespace

TEST_F(LoadingScreenTest, ShowsProgressThenHoldsTwoRealSecondsAndFadesBeforeTheTarget) {
  LoadingScreenManager::LoadScene(t.Game->GetScenes(), 2);
  EXPECT_EQ(t.Game->GetScenes().BackgroundLoadingPriority(), SceneManager::LoadPriority::High);
  t.Frames(1);
  ASSERT_EQ(Active(), 3);
  EXPECT_FLOAT_EQ(Bar()->FillAmount, 0.0f);
  EXPECT_EQ(Label()->Value, "LOADING...");
  EXPECT_FALSE(t.Find("Canvas/Landscape")) << "the portrait layout is chosen";
  EXPECT_TRUE(t.Find("Canvas/FadeOverlay"));
  t.Frames(1);  // the load starts and the overlay begins to clear
  EXPECT_EQ(t.Game->GetScenes().BackgroundLoadingPriority(), SceneManager::LoadPriority::Low);
  t.Frames(1);  // the load has finished and is held
  EXPECT_FLOAT_EQ(Bar()->FillAmount, 1.0f);
  EXPECT_EQ(Label()->Value, "LOADING COMPLETE");
  // Two frames of the 15-frame fade (it advances in the frame that starts it).
  EXPECT_NEAR(t.Find("Canvas/FadeOverlay")->GetComponent<Image>()->FadeAlpha, 1.0f - 2.0f / 15.0f,
              1e-4);
  // 2 s of real time (120 frames), then the closing fade's 0.25 s of game time (15 frames);
  // the target takes over on the frame after the activation is allowed.
  int frames = 0;
  while (Active() == 3 && frames < 1000) {
    t.Frames(1);
    ++frames;
  }
  EXPECT_EQ(Active(), 2);
  EXPECT_EQ(frames, 120 + 15 + 1);
}

TEST_F(LoadingScreenTest, EachGameHasItsOwnTarget) {
  TestEngine other{RegisterGameScripts, true};
  EXPECT_EQ(LoadingScreenManager::Run(*t.Game).sceneToLoad, -1) << "a new game has none";
  LoadingScreenManager::LoadScene(t.Game->GetScenes(), 2);
  LoadingScreenManager::LoadScene(other.Game->GetScenes(), 1);
  EXPECT_EQ(LoadingScreenManager::Run(*t.Game).sceneToLoad, 2);
  EXPECT_EQ(LoadingScreenManager::Run(*other.Game).sceneToLoad, 1);
  for (int i = 0; i < 400 && (Active() == 3 || Active() < 0); ++i) {
    t.Frames(1);
    other.Frames(1);
  }
  EXPECT_EQ(Active(), 2);
  EXPECT_EQ(other.Game->GetScenes().ActiveBuildIndex(), 1);
}

TEST_F(LoadingScreenTest, APausedGameHoldsTheScreenAfterTheClosingFade) {
  LoadingScreenManager::LoadScene(t.Game->GetScenes(), 1);
  t.Game->SetTimeScale(0.0f);
  t.Frames(3 + 120);
  EXPECT_EQ(Label()->Value, "LOADING COMPLETE");
  t.Frames(600);
  EXPECT_EQ(Active(), 3) << "the wait after the closing fade follows game time";
  EXPECT_FLOAT_EQ(t.Find("Canvas/FadeOverlay")->GetComponent<Image>()->FadeAlpha, 1.0f)
      << "the fades themselves run on real time";
  t.Game->SetTimeScale(1.0f);
  t.Frames(20);
  EXPECT_EQ(Active(), 1);
}

TEST_F(LoadingScreenTest, WithoutATargetTheScreenIdles) {
  t.Game->GetScenes().LoadScene(3);
  t.Frames(300);
  EXPECT_EQ(Active(), 3);
  EXPECT_FALSE(t.Find("Canvas/FadeOverlay")) << "the overlay stays hidden";
  EXPECT_TRUE(t.Find("Canvas/Portrait"));
  EXPECT_EQ(t.Game->GetScenes().LoadedScenes().size(), 1u);
}

TEST_F(LoadingScreenTest, AdditiveModeSwitchesTheListenerOffAndUnloadsItself) {
  // The same screen set up for additive loading, opened as the editor would.
  std::string text;
  {
    std::ifstream in(std::string(ROADGUNNER_BUILD_ASSETS) + "/scenes/loading.json");
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  auto at = text.find("\"loadSceneMode\": 0");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 18, "\"loadSceneMode\": 1");
  LoadingScreenManager::Run(*t.Game).sceneToLoad = 1;
  t.Game->GetScenes().OpenTree(t.Assets->ParseScene(text, "loading.json"), 3,
                               SceneManager::LoadMode::Single);
  auto* listener = t.Find("LoadingScreen")->GetComponent<AudioListener>();
  t.Frames(3);
  EXPECT_FALSE(listener->Enabled);
  EXPECT_TRUE(t.Find("Canvas/TabBar")) << "the menu is open beside the loading screen";
  EXPECT_EQ(Active(), 3);
  t.Frames(120 + 15 + 1);
  EXPECT_EQ(Active(), 1);
  EXPECT_EQ(t.Game->GetScenes().LoadedScenes().size(), 1u);
}
