// The player bot: its battle driving on a made-up field, its campaigns in the real game from a
// fresh profile, its checks of the profile and the flags that run it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "BattleTesting.h"
#include "GameScripts.h"
#include "ProfileStore.h"
#include "RunGame.h"
#include "SceneObject.h"
#include "TestEngine.h"
#include "bot/Bot.h"
#include "bot/BotPilot.h"
#include "profile/ProfileKeys.h"
#include "services/LoadingScreenManager.h"

namespace fs = std::filesystem;

namespace {

BotPilot::Thing Thing(Vector2 at, Vector2 velocity, Vector2 half) {
  BotPilot::Thing t;
  t.Position = at;
  t.Velocity = velocity;
  t.HalfSize = half;
  return t;
}

// Where the car stands after `seconds` of following the pilot, replanning every 0.05 s.
Vector2 Follow(BotPilot& pilot, BotPilot::Field field, float seconds,
               const std::function<void(BotPilot::Field&, float)>& advance) {
  for (float t = 0.0f; t < seconds; t += 0.05f) {
    const Vector2 finger = pilot.Choose(field);
    for (int step = 0; step < 2; ++step)  // two or three fixed steps of 0.02 s in 0.05 s
      field.Car = field.Car + (finger - field.Car) * field.MoveFactor;
    field.Car = field.Car + (finger - field.Car) * (field.MoveFactor * 0.5f);
    advance(field, 0.05f);
  }
  return field.Car;
}

void Move(std::vector<BotPilot::Thing>& things, float dt) {
  for (auto& t : things) t.Position = t.Position + t.Velocity * dt;
}

// A profile as the preloader leaves it on a first start.
void FreshProfile(ProfileStore& profile) { ProfileKeys::WriteFirstRunDefaults(profile); }

// The bot in the garage of a test engine.
struct Campaign {
  explicit Campaign(Bot::Settings settings, const std::function<void(ProfileStore&)>& before = {})
      : bot(settings) {
    FreshProfile(*t.Profile);
    if (before) before(*t.Profile);
    t.Game->GetScenes().LoadScene(1);
  }
  /// Frames until the bot is done or `seconds` of game have passed; the bot's exit code.
  int Run(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60.0) && !bot.Finished(); ++i) {
      bot.BeforeFrame(*t.Game);
      t.Game->Frame(1.0f / 60.0f);
    }
    return bot.Finish(*t.Game, {});
  }
  std::vector<nlohmann::json> Events(const std::string& name) {
    return t.Game->GetTrace().Events(name);
  }

  TestEngine t{RegisterGameScripts, true};
  Bot bot;
};

std::vector<nlohmann::json> ReadTrace(const fs::path& file, const std::string& event) {
  std::vector<nlohmann::json> out;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    auto e = nlohmann::json::parse(line);
    if (e["event"] == event) out.push_back(e);
  }
  return out;
}

}  // namespace

TEST(BotPilot, KeepsOutOfTheWayOfShotsAndBikesAndLinesUpUnderItsTarget) {
  struct Case {
    const char* What;
    std::vector<BotPilot::Thing> Shots;
    std::vector<BotPilot::Thing> Bikes;
    // Where a top gun (0.2 either side of the car) should end up; NAN: anywhere.
    float SeekX;
  };
  const float none = std::nanf("");
  const Vector2 shot{0.12f, 0.12f}, bike{0.22f, 0.4f}, down{0.0f, -3.5f}, slow{0.0f, -0.5f};
  const std::vector<Case> cases = {
      {"a shot straight at the car", {Thing({0.0f, 0.0f}, down, shot)}, {}, none},
      {"a row of shots to one side",
       {Thing({-0.6f, -0.5f}, down, shot), Thing({-0.2f, -0.5f}, down, shot)},
       {},
       none},
      {"shots either side",
       {Thing({-0.7f, 0.5f}, down, shot), Thing({0.7f, 0.5f}, down, shot)},
       {},
       none},
      {"a bike coming down on the car", {}, {Thing({0.0f, -1.6f}, slow, bike)}, none},
      {"a bike far above", {}, {Thing({1.2f, 3.5f}, slow, bike)}, 1.2f},
      {"a bike above, firing",
       {Thing({-1.06f, 1.0f}, down, shot)},
       {Thing({-1.2f, 2.5f}, slow, bike)},
       -1.2f},
  };
  for (const Case& c : cases) {
    BotPilot pilot;
    BotPilot::Field field;
    field.Car = {0.0f, -3.4f};
    field.Shots = c.Shots;
    field.Bikes = c.Bikes;
    int hits = 0;
    Vector2 car = Follow(pilot, field, 3.0f, [&](BotPilot::Field& f, float dt) {
      Move(f.Shots, dt);
      Move(f.Bikes, dt);
      // The car's box is 0.8 by 1.4.
      auto touches = [&](const BotPilot::Thing& t) {
        return std::fabs(t.Position.x - f.Car.x) < 0.4f + t.HalfSize.x &&
               std::fabs(t.Position.y - f.Car.y) < 0.7f + t.HalfSize.y;
      };
      hits += static_cast<int>(std::count_if(f.Shots.begin(), f.Shots.end(), touches));
      hits += static_cast<int>(std::count_if(f.Bikes.begin(), f.Bikes.end(), touches));
      std::erase_if(f.Shots, touches);
    });
    EXPECT_EQ(hits, 0) << c.What;
    if (!std::isnan(c.SeekX)) {
      EXPECT_NEAR(std::fabs(car.x - c.SeekX), 0.2f, 0.15f) << c.What;
    }
  }
}

TEST(BotCampaign, SpendsCoinsInTheShopPointsOnTheCarAndStartsTheNextLevel) {
  // A fresh profile earns the price of a stat point in about a dozen Easy battles; this one
  // has it from the start.
  Bot::Settings two;
  two.Battles = 2;
  Campaign c(two, [](ProfileStore& p) { p.SetInt("Currency", 2600); });
  ASSERT_EQ(c.Run(800.0), 0);
  auto purchases = c.Events("purchase");
  ASSERT_FALSE(purchases.empty());
  EXPECT_EQ(purchases[0]["item"], "stats1");
  EXPECT_EQ(purchases[0]["currency"], 100);
  EXPECT_EQ(c.t.Profile->GetInt("Speed"), 1) << "the bought point is spent on speed";
  EXPECT_EQ(c.t.Profile->GetInt("StatsToSpend"), 0);
  auto starts = c.Events("level_start");
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[0]["level"], 1);
  EXPECT_EQ(starts[1]["level"], 2) << "a won level opens the next, and the bot goes there";
  EXPECT_EQ(c.bot.Campaign().Battles(), 2);
  EXPECT_EQ(c.bot.Campaign().Levels().at({0, 1}).FirstWin, 1);
}

TEST(BotCampaign, ATryAtANewLevelWithTheGemsForEveryBoostTakesAllFourAtTheTop) {
  // Easy is won and the front guns are bought: the first level of Medium is the frontier. With
  // 45 gems the bot strikes with all four boosts at the top level (10 gems each); with 39 it
  // goes without, and the boosts a strike left chosen are taken off.
  struct Case {
    int Gems;
    int Boost;
  };
  for (const Case& k : {Case{45, 3}, Case{39, 0}}) {
    Bot::Settings one;
    one.Battles = 1;
    Campaign c(one, [&](ProfileStore& p) {
      p.SetString("UnlockedLevels",
                  "1|1|1|1|1|1|1|1|1|1|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0");
      p.SetInt("GameMode", 1);
      p.SetInt("Gun2", 1);
      p.SetInt("Gun3", 1);
      p.SetInt("Gems", k.Gems);
      p.SetInt("BoostPower", 3);
    });
    for (int i = 0; i < 60 * 60 && c.Events("level_start").empty(); ++i) {
      c.bot.BeforeFrame(*c.t.Game);
      c.t.Game->Frame(1.0f / 60.0f);
    }
    auto starts = c.Events("level_start");
    ASSERT_EQ(starts.size(), 1u) << k.Gems;
    EXPECT_EQ(starts[0]["mode"], 1) << k.Gems;
    EXPECT_EQ(starts[0]["level"], 1) << k.Gems;
    for (const char* boost : {"boostSpeed", "boostPower", "boostHealth", "boostArmor"})
      EXPECT_EQ(starts[0][boost], k.Boost) << k.Gems << " " << boost;
    EXPECT_EQ(starts[0]["gems"], k.Boost ? k.Gems - 40 : k.Gems) << k.Gems;
  }
}

TEST(BotCampaign, ALevelTheGameMarksWonCountsAsAVictory) {
  // The car is lost near the boss's end: in the frame before the director takes the boss's end
  // up (a game over alone), in the victory's last seconds (a victory, then a game over), or
  // first, with a last shot of its own still destroying the boss (a game over, then a victory).
  enum class When { BeforeTheDirector, AfterTheVictory, BeforeTheBoss };
  struct Case {
    When Lost;
    std::vector<std::string> Outcomes;
    int Victories;
  };
  const Case cases[] = {{When::BeforeTheDirector, {"game_over"}, 0},
                        {When::AfterTheVictory, {"victory", "game_over"}, 1},
                        {When::BeforeTheBoss, {"game_over", "victory"}, 1}};
  for (const Case& k : cases) {
    Bot::Settings one;
    one.Battles = 1;
    Campaign c(one);
    bool bossSeen = false, lost = false;
    for (int i = 0; i < 600 * 60 && !c.bot.Finished(); ++i) {
      c.bot.BeforeFrame(*c.t.Game);
      c.t.Game->Frame(1.0f / 60.0f);
      SceneObject* boss = c.t.Game->GetWorld().FindWithTag("Boss");
      bossSeen = bossSeen || boss;
      if (lost) continue;
      if (k.Lost == When::BeforeTheBoss && boss && !BattleOf(c.t).Interlude()) {
        BattleOf(c.t).HealthCurrent = -1.0f;
        c.bot.BeforeFrame(*c.t.Game);
        c.t.Game->Frame(1.0f / 60.0f);
        // What the boss's own end does when the last shot reaches it.
        BattleOf(c.t).Phase = BattlePhase::BossDown;
        c.t.Game->GetWorld().Destroy(*boss);
        lost = true;
      } else if (k.Lost != When::BeforeTheBoss && bossSeen && !boss &&
                 BattleOf(c.t).BossDead() == (k.Lost == When::BeforeTheDirector)) {
        BattleOf(c.t).HealthCurrent = -1.0f;  // a stray shot
        lost = true;
      }
    }
    const int which = static_cast<int>(k.Lost);
    ASSERT_TRUE(lost) << which;
    std::vector<std::string> outcomes;
    for (const auto& o : c.Events("outcome")) outcomes.push_back(o["result"]);
    EXPECT_EQ(outcomes, k.Outcomes) << which;
    EXPECT_EQ(c.bot.Campaign().Battles(), 1) << which;
    EXPECT_EQ(c.bot.Campaign().Victories(), k.Victories) << which;
    EXPECT_EQ(c.t.Profile->GetString("UnlockedLevels").rfind(k.Victories ? "1|" : "0|", 0), 0u)
        << which << ": the bot counts what the profile keeps";
  }
}

TEST(BotCampaign, ARisingValueThatGoesBackIsAFailedCheck) {
  struct Case {
    const char* What;
    std::function<void(ProfileStore&)> Up, Down;
  };
  // The log line names what went back.
  const std::vector<Case> cases = {
      {"won level 1", [](ProfileStore& p) { p.SetString("UnlockedLevels", "1|1"); },
       [](ProfileStore& p) { p.SetString("UnlockedLevels", "1|0"); }},
      {"Achievement3", [](ProfileStore& p) { p.SetInt("Achievement3", 1); },
       [](ProfileStore& p) { p.SetInt("Achievement3", 0); }},
      {"TimePlayed", [](ProfileStore& p) { p.SetInt("TimePlayed", 90); },
       [](ProfileStore& p) { p.SetInt("TimePlayed", 89); }},
  };
  for (const Case& k : cases) {
    Campaign c(Bot::Settings{});
    c.Run(0.1);
    k.Up(*c.t.Profile);
    c.Run(0.1);
    EXPECT_EQ(c.bot.Campaign().FailedChecks(), 0) << k.What;
    k.Down(*c.t.Profile);
    EXPECT_EQ(c.Run(0.1), 4) << k.What;
    EXPECT_EQ(c.bot.Campaign().FailedChecks(), 1) << k.What;
    EXPECT_TRUE(
        c.t.Game->GetLog().HasLine(std::string("autoplay: check failed: ") + k.What + " went back"))
        << k.What;
  }
}

TEST(BotRun, AShortCampaignFromAFreshProfileWinsEasyOneAndWritesItsSummary) {
  // The campaign CI plays: a change that breaks playing through fails here.
  const fs::path dir = FreshDir("bot-campaign");
  const fs::path trace = dir / "trace.jsonl";
  RunResult r = RunGame("--headless --autoplay --battles 2 --seed 1 --data-dir " + dir.string() +
                        " --trace " + trace.string());
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_NE(r.Err.find("autoplay summary: 2 battles, 2 victories, 0 game overs"), std::string::npos)
      << r.Err;
  EXPECT_NE(r.Err.find("  Easy 1: 1 battle, 1 victory, 0 game overs, first won in battle 1 "
                       "(try 1)"),
            std::string::npos)
      << r.Err;
  auto summary = ReadTrace(trace, "summary");
  ASSERT_EQ(summary.size(), 1u);
  const auto& s = summary[0];
  EXPECT_EQ(s["battles"], 2);
  EXPECT_EQ(s["victories"], 2);
  EXPECT_EQ(s["progress"], nlohmann::json::array({1, 2}));
  EXPECT_GT(s["currencyEarned"].get<int>(), 0);
  EXPECT_GT(s["battleSeconds"].get<double>(), 100.0);
  EXPECT_GT(s["frames"].get<int>(), 0);
  EXPECT_GE(s["frameP99"].get<double>(), s["frameP50"].get<double>());
  // Its presses were the garage's widgets, pressed as a finger presses them.
  auto presses = ReadTrace(trace, "bot_press");
  ASSERT_FALSE(presses.empty());
  EXPECT_EQ(presses.back()["path"], "Canvas/Pages/LevelSelectPage/Levels/Level2/Button");

  // The same seed plays the same campaign, up to the real time its frames took and the clock's
  // date of the daily draw and the reward timer's stamps.
  const fs::path again = FreshDir("bot-campaign-again");
  ASSERT_EQ(RunGame("--headless --autoplay --battles 2 --seed 1 --data-dir " + again.string() +
                    " --trace " + (again / "trace.jsonl").string())
                .Code,
            0);
  auto lines = [](const fs::path& file) {
    std::vector<std::string> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
      if (line.find("\"event\":\"summary\"") == std::string::npos &&
          line.find("24HourTimerStartTime") == std::string::npos &&
          line.find("\"SavedTime") == std::string::npos &&
          line.find("\"stamp\"") == std::string::npos)
        out.push_back(line);
    return out;
  };
  const auto first = lines(trace), second = lines(again / "trace.jsonl");
  EXPECT_GT(first.size(), 500u);
  EXPECT_TRUE(first == second) << "a seeded campaign replays";
}

TEST(BotRun, BadAutoplayFlagsAreClearErrors) {
  const std::pair<const char*, const char*> cases[] = {
      {"--battles 3", "--battles and --until go with --autoplay"},
      {"--autoplay --battles 0", "--battles needs a whole number of battles from 1"},
      {"--autoplay --battles x", "--battles needs a whole number of battles from 1"},
      {"--autoplay --until nowhere", "--until does not know the goal \"nowhere\""},
  };
  for (auto [flags, message] : cases) {
    RunResult r = RunGame(std::string("--headless ") + flags);
    EXPECT_EQ(r.Code, 2) << flags;
    EXPECT_NE(r.Err.find(message), std::string::npos) << flags << ": " << r.Err;
    EXPECT_NE(r.Err.find("goals of --until: extreme"), std::string::npos) << flags;
  }
}
