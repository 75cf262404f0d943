// The windowed demo: the bot plays the garage, a press of the player's in the window takes
// over, the next battle is the bot's again, and so is the garage once the player leaves it alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "GameScripts.h"
#include "Input.h"
#include "OffscreenWindow.h"
#include "PressWatch.h"
#include "SceneObject.h"
#include "TestEngine.h"
#include "Text.h"
#include "bot/Bot.h"
#include "profile/ProfileKeys.h"
#include "services/LoadingScreenManager.h"

namespace {

// The garage in an offscreen window with the bot as the runner drives it in a window.
class SdlBotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    window = OffscreenWindow(*t.Game, error);
    if (!window) GTEST_SKIP() << "no offscreen window: " << error;
    for (const auto& d : ProfileKeys::FirstRunDefaults())
      if (auto* i = std::get_if<int>(&d.Value)) t.Profile->SetInt(d.Key, *i);
    t.Profile->SetString("UnlockedLevels", ProfileKeys::EmptyUnlockedLevels());
    t.Game->GetScenes().LoadScene(1);
  }
  // The runner's windowed frame: the window's input, the player's presses, then the bot.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      window->PollEvents(*t.Game);
      if (player.Pressed(t.Game->GetInput())) bot.PlayerPressed(*t.Game);
      bot.BeforeFrame(*t.Game);
      t.Game->Frame(1.0f / 60.0f);
    }
  }
  void Mouse(bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = 20;
    e.button.y = 20;
    SDL_PushEvent(&e);
  }
  size_t Presses() { return t.Game->GetTrace().Events("bot_press").size(); }
  bool LabelShown() {
    SceneObject* label = t.Game->GetScenes().FindByPath("DemoLabel");
    return label && label->ActiveInHierarchy();
  }
  static Bot::Settings Demo() {
    Bot::Settings demo;
    demo.Window = true;
    return demo;
  }

  TestEngine t{RegisterGameScripts, true};
  std::unique_ptr<SdlWindow> window;
  Bot bot{Demo()};
  PressWatch player;
};

}  // namespace

TEST_F(SdlBotTest, APressOfThePlayersTakesOverUntilTheNextBattle) {
  for (int i = 0; i < 240 && Presses() == 0; ++i) Frames(1);
  ASSERT_EQ(Presses(), 1u) << "the demo plays the garage by itself";
  EXPECT_FALSE(bot.StandingBack());

  Mouse(true);
  Frames(1);
  EXPECT_TRUE(bot.StandingBack());
  EXPECT_TRUE(t.Game->GetInput().PointerHeld()) << "the player's finger, not the bot's";
  Mouse(false);
  const size_t before = Presses();
  Frames(180);
  EXPECT_EQ(Presses(), before) << "the bot keeps its hands off while the player plays";
  EXPECT_FALSE(t.Game->GetInput().PointerHeld());
  EXPECT_EQ(t.Game->GetScenes().ActiveBuildIndex(), 1);

  // The player starts a battle: it is the bot's again.
  t.Profile->SetInt("CurentLevel", 1);
  t.Game->GetScenes().LoadScene(2);
  Frames(200);
  EXPECT_FALSE(bot.StandingBack());
  EXPECT_TRUE(t.Game->GetInput().PointerHeld()) << "the bot's finger steers the car";
}

TEST_F(SdlBotTest, TheGarageLeftAloneGoesBackToTheDemoAndTheLabelSaysWhichIsWhich) {
  for (int i = 0; i < 240 && Presses() == 0; ++i) Frames(1);
  ASSERT_EQ(Presses(), 1u);
  EXPECT_TRUE(LabelShown()) << "a demo says so";
  ASSERT_EQ(t.Game->GetScenes().FindByPath("DemoLabel/Banner/Text")->GetComponent<Text>()->Value,
            "DEMO: tap or press a key to take over");

  Mouse(true);
  Frames(1);
  Mouse(false);
  Frames(1);
  ASSERT_TRUE(bot.StandingBack());
  EXPECT_FALSE(LabelShown());
  // Still playing: another press before the wait is over starts it again.
  Frames(static_cast<int>(60 * (Bot::kResumeAfter - 5)));
  Mouse(true);
  Frames(1);
  Mouse(false);
  Frames(static_cast<int>(60 * (Bot::kResumeAfter - 5)));
  EXPECT_TRUE(bot.StandingBack());
  const size_t before = Presses();
  Frames(60 * 10);
  EXPECT_FALSE(bot.StandingBack()) << "left alone, the garage goes back to the demo";
  EXPECT_TRUE(LabelShown());
  Frames(120);
  EXPECT_GT(Presses(), before);
}
