// The windowed demo: the bot plays the garage, a press of the player's in the window takes
// over, and the next battle is the bot's again.
#include <gtest/gtest.h>

#include <cstdlib>

#include "GameScripts.h"
#include "Input.h"
#include "PressWatch.h"
#include "SdlWindow.h"
#include "TestEngine.h"
#include "bot/Bot.h"
#include "profile/ProfileKeys.h"
#include "services/LoadingScreenManager.h"

TEST(SdlBotTest, APressOfThePlayersTakesOverUntilTheNextBattle) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  TestEngine t{RegisterGameScripts, true};
  std::string error;
  auto window = SdlWindow::Create(CommandLine{}, *t.Game, error);
  if (!window) GTEST_SKIP() << "no offscreen window: " << error;
  for (const auto& d : ProfileKeys::FirstRunDefaults())
    if (auto* i = std::get_if<int>(&d.Value)) t.Profile->SetInt(d.Key, *i);
  t.Profile->SetString("UnlockedLevels", ProfileKeys::EmptyUnlockedLevels());
  t.Game->GetScenes().LoadScene(1);

  Bot::Settings demo;
  demo.Window = true;
  Bot bot(demo);
  PressWatch player;
  // The runner's windowed frame: the window's input, the player's presses, then the bot.
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      window->PollEvents(*t.Game);
      if (player.Pressed(t.Game->GetInput())) bot.PlayerPressed(*t.Game);
      bot.BeforeFrame(*t.Game);
      t.Game->Frame(1.0f / 60.0f);
    }
  };
  auto mouse = [&](bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = 20;
    e.button.y = 20;
    SDL_PushEvent(&e);
  };
  auto presses = [&] { return t.Game->GetTrace().Events("bot_press").size(); };

  for (int i = 0; i < 240 && presses() == 0; ++i) frames(1);
  ASSERT_EQ(presses(), 1u) << "the demo plays the garage by itself";
  EXPECT_FALSE(bot.StandingBack());

  mouse(true);
  frames(1);
  EXPECT_TRUE(bot.StandingBack());
  EXPECT_TRUE(t.Game->GetInput().PointerHeld()) << "the player's finger, not the bot's";
  mouse(false);
  const size_t before = presses();
  frames(180);
  EXPECT_EQ(presses(), before) << "the bot keeps its hands off while the player plays";
  EXPECT_FALSE(t.Game->GetInput().PointerHeld());
  EXPECT_EQ(t.Game->GetScenes().ActiveBuildIndex(), 1);

  // The player starts a battle: it is the bot's again.
  t.Profile->SetInt("CurentLevel", 1);
  t.Game->GetScenes().LoadScene(2);
  frames(200);
  EXPECT_FALSE(bot.StandingBack());
  EXPECT_TRUE(t.Game->GetInput().PointerHeld()) << "the bot's finger steers the car";
}
