/*
 * Plays the game by itself: it steers the car with a simulated finger in battle and presses
 * widgets in the garage between battles. Each frame BeforeFrame first lets Watch compare the
 * profile and scene with the last frame, which detects the start, outcome and end of a battle, and
 * only then acts. A real player's input makes the bot stand back until the next battle or, in a
 * window, until a quiet spell. The run ends on a reached goal or when the bot is stuck, and Finish
 * turns the collected log into an exit code.
 */
#include "bot/Bot.h"

#include <numeric>

#include "AdsClient.h"
#include "AssetCatalog.h"
#include "Engine.h"
#include "Input.h"
#include "Log.h"
#include "ProfileStore.h"
#include "RectLayout.h"
#include "SceneManager.h"
#include "SceneObject.h"
#include "Template.h"
#include "Time.h"
#include "Trace.h"
#include "World.h"
#include "battle/BattleState.h"
#include "battle/CombatFormulas.h"
#include "profile/GameModes.h"
#include "profile/ProfileKeys.h"

namespace {

constexpr int kGarageScene = 1;
constexpr int kBattleScene = 2;
// Real seconds between presses in a window, so that a watcher can follow.
constexpr double kWindowPressPause = 0.45;
// Seconds in the garage (or between scenes) without a battle before the bot gives up.
constexpr double kStuckAfter = 120.0;

}  // namespace

Bot::Bot(Settings settings) : settings_(settings) {}

GameRunner::Autoplay Bot::Hook() {
  GameRunner::Autoplay hook;
  hook.Goals = {"extreme"};
  hook.GoalsHelp = "  goals of --until: extreme (the Extreme mode is open)";
  hook.Start = [](Engine&, const CommandLine& options) {
    Settings s;
    s.Battles = options.Battles;
    // Any other text leaves the goal at its default.
    if (options.Until == "extreme") s.Until = Goal::Extreme;
    s.Window = !options.Headless;
    return std::make_unique<Bot>(s);
  };
  return hook;
}

// Called again while the bot already stands back, it still renews lastInput_, which restarts the
// quiet spell. The finger is merely forgotten, not lifted, as the pointer now belongs to the
// player.
void Bot::PlayerPressed(Engine& engine) {
  lastInput_ = engine.GetTime().UnscaledTime;
  if (standingBack_) return;
  standingBack_ = true;
  press_ = Press::Idle;
  fingerDown_ = false;
  engine.GetLog().Info("autoplay: the player takes over until the next battle");
}

// A reached goal does not cut a battle short, but being stuck ends the run anywhere. With both
// goals set, whichever is met first ends it.
bool Bot::Finished() const {
  if (stuck_) return true;
  if (inBattle_) return false;
  if (settings_.Battles && log_.Battles() >= *settings_.Battles) return true;
  return settings_.Until == Goal::Extreme && extremeOpen_;
}

// Only the first reason is logged. Nothing here clears stuck_, so the run then ends with exit code
// 4.
void Bot::Fail(Engine& engine, const std::string& why) {
  if (stuck_) return;
  stuck_ = true;
  engine.GetLog().Error("autoplay: " + why + "; the bot stops");
}

// Won levels, achievements and time played may only grow. A drop is logged and counted but does
// not stop the bot; it shows in the exit code.
void Bot::CheckRising(Engine& engine) {
  const ProfileStore& profile = engine.GetProfile();
  const auto won = BotGarage::WonLevels(profile);
  std::array<int, 5> achievements{};
  // Achievements are numbered from 1, so slot 0 holds number 1.
  for (int i = 0; i < 5; ++i)
    achievements[static_cast<size_t>(i)] = ProfileKeys::Achievement.Get(profile, i + 1);
  const int timePlayed = ProfileKeys::TimePlayed.Get(profile);
  if (seen_) {
    auto failed = [&](const std::string& what) {
      log_.FailedCheck();
      engine.GetLog().Error("autoplay: check failed: " + what + " went back");
    };
    for (size_t i = 0; i < won.size(); ++i)
      if (won[i] < won_[i]) failed("won level " + std::to_string(i));
    for (size_t i = 0; i < achievements.size(); ++i)
      if (achievements[i] < achievements_[i]) failed(ProfileKeys::Achievement.Name(i + 1));
    if (timePlayed < timePlayed_) failed(ProfileKeys::TimePlayed.Name);
  }
  // The new values become the baseline even after a drop, so one drop is reported once and not on
  // every later frame.
  won_ = won;
  achievements_ = achievements;
  timePlayed_ = timePlayed;
  // The flag at index 29 opens the Extreme mode. A profile that already has it set meets the goal
  // on the first frame.
  if (won[29] == 1 && !extremeOpen_) {
    extremeOpen_ = true;
    log_.ExtremeOpened();
  }
}

void Bot::Watch(Engine& engine) {
  const ProfileStore& profile = engine.GetProfile();
  const int currency = ProfileKeys::Currency.Get(profile);
  const int gems = ProfileKeys::Gems.Get(profile);
  if (seen_) {
    // Widened before subtracting, because a jump from -2000000000 to 2000000000 does not fit an
    // int.
    if (currency != currency_) log_.Currency(static_cast<int64_t>(currency) - currency_);
    if (gems != gems_) log_.Gems(static_cast<int64_t>(gems) - gems_);
  }
  // Must come before seen_ is set: on the first frame there is no earlier reading to compare with.
  CheckRising(engine);
  currency_ = currency;
  gems_ = gems;
  seen_ = true;

  const int scene = engine.GetScenes().ActiveBuildIndex();
  const double gameTime = engine.GetTime().GameTime;
  if (scene == kBattleScene && !inBattle_) {
    inBattle_ = true;
    victory_ = false;
    mode_ = ProfileKeys::GameMode.Get(profile);
    // The purse at the start is kept so that the end can report the gain: 500 before and 620 after
    // is 120.
    gemsAtStart_ = ProfileKeys::Gems.Get(profile);
    currencyAtStart_ = ProfileKeys::Currency.Get(profile);
    level_ = ProfileKeys::CurentLevel.Get(profile);
    // Makes the first battle frame add no time.
    lastGameTime_ = gameTime;
    bossDown_ = false;
    levelWon_ = false;
    wave_ = 0;
    score_ = 0;
    fingerDown_ = false;
    pilot_ = BotPilot();
    const bool mounted[4] = {
        ProfileKeys::Gun.Get(profile, 2) == 1, ProfileKeys::Gun.Get(profile, 3) == 1,
        ProfileKeys::Gun.Get(profile, 4) == 1, ProfileKeys::Gun.Get(profile, 5) == 1};
    guns_ = BotPilot::Guns(mounted);
    // Leaves no wait, so the pilot chooses its first target on the frame after the finger goes
    // down.
    planIn_ = 0;
    // A player who took over gives the new battle back to the bot.
    standingBack_ = false;
  }
  if (!inBattle_) return;
  if (scene == kBattleScene) {
    log_.BattleTime(gameTime - lastGameTime_);
    lastGameTime_ = gameTime;
    // The director takes a destroyed boss up on its next frame and marks the level won, unless
    // the car was lost in that frame. A car lost earlier, with its last shot still in flight,
    // or later, in the victory's last seconds, leaves a game over beside the win: the game then
    // reports both, and the level is won.
    const BattleState* battle =
        BattleState::InScene(engine, engine.GetScenes().ActiveScene().Id).Get();
    if (!battle) return;
    wave_ = battle->WaveNumber;
    score_ = battle->Score;
    // Notes, on the first frame the boss is seen dead, whether the car was already lost.
    if (battle->BossDead() && !bossDown_) {
      bossDown_ = true;
      deadAtBoss_ = battle->Dead;
    }
    if (bossDown_ && !battle->BossDead()) {
      bossDown_ = false;
      // Reached once the boss no longer counts as dead. A car alive both times wins, and so does
      // one lost before the boss fell; a car alive then but dead now does not.
      if (deadAtBoss_ || !battle->Dead) levelWon_ = true;
    }
    return;
  }
  // The battle scene has gone: won, or lost (the only other way out, quitting, ends the run).
  inBattle_ = false;
  // A battle in the Extreme mode is never reported as a victory.
  victory_ = mode_ != GameModes::Extreme && levelWon_;
  const auto won = BotGarage::WonLevels(profile);
  log_.BattleEnded(mode_, level_, victory_, wave_, score_,
                   std::accumulate(won.begin(), won.end(), 0));
  garage_.BattleEnded(mode_, level_, victory_, ProfileKeys::Gems.Get(profile) - gemsAtStart_,
                      ProfileKeys::Currency.Get(profile) - currencyAtStart_);
  idleSince_ = engine.GetTime().UnscaledTime;
}

// Holds the finger down across frames and moves it only when a new plan is due.
void Bot::Drive(Engine& engine) {
  Input& input = engine.GetInput();
  const ProfileStore& profile = engine.GetProfile();
  BotPilot::Field field;
  const float moveFactor = CombatFormulas::MoveFactor(ProfileKeys::Speed.Get(profile),
                                                      ProfileKeys::BoostSpeed.Get(profile));
  const BattleState* battle =
      BattleState::InScene(engine, engine.GetScenes().ActiveScene().Id).Get();
  // Without a state or a positive maximum the car counts as fully healthy, which also avoids
  // dividing by zero.
  const float health =
      battle && battle->HealthMax > 0.0f ? battle->HealthCurrent / battle->HealthMax : 1.0f;
  // With nothing to steer for, the finger is lifted once; the next usable frame puts it down on
  // the car again.
  if (!battle || battle->Dead || !pilot_.Look(engine.GetWorld(), moveFactor, health, field)) {
    if (fingerDown_) input.SetPointerWorld(false, finger_);
    fingerDown_ = false;
    return;
  }
  field.Guns = guns_;
  if (!fingerDown_) {
    // The finger goes down on the car itself, clear of every widget, so nothing jumps.
    finger_ = field.Car;
    fingerDown_ = true;
  } else if (--planIn_ <= 0) {
    finger_ = pilot_.Choose(field);
    // Twenty plans a second are plenty for a car that turns in tenths of a second.
    const float dt = engine.GetTime().UnscaledDeltaTime;
    // Counts frames until the next plan: at 0.02 s a frame, 2.5 is cut to 2, and at 0.1 s the 0 is
    // raised to 1. A zero frame time also gives 1.
    planIn_ = dt > 0.0f ? std::max(1, static_cast<int>(0.05f / dt)) : 1;
  }
  input.SetPointerWorld(true, finger_);
}

// One press spans three frames: finger down, finger up at the same point, then the pause begins.
// Each call does one step, so the game sees the press and the release in separate frames.
void Bot::Garage(Engine& engine) {
  Input& input = engine.GetInput();
  const double now = engine.GetTime().UnscaledTime;
  switch (press_) {
    case Press::Down:
      input.SetPointer(false, pressAt_);
      press_ = Press::Up;
      return;
    case Press::Up:
      press_ = Press::Idle;
      waitUntil_ = now + (settings_.Window ? kWindowPressPause : 0.03);
      return;
    case Press::Idle:
      break;
  }
  if (now < waitUntil_) return;
  const std::string path = garage_.Next(engine.GetScenes(), engine.GetProfile());
  // No wish this frame; the garage is asked again on the next one, and the time limit in
  // BeforeFrame covers endless waiting.
  if (path.empty()) return;
  SceneObject* widget = engine.GetScenes().FindByPath(path);
  const RectLayout* rect =
      widget && widget->ActiveInHierarchy() ? widget->GetComponent<RectLayout>() : nullptr;
  if (!rect) {
    Fail(engine, "no widget \"" + path + "\" on the garage's screen");
    return;
  }
  pressAt_ = rect->ScreenRect().Center();
  input.SetPointer(true, pressAt_);
  press_ = Press::Down;
  if (engine.GetTrace().Enabled()) engine.GetTrace().Emit("bot_press", {{"path", path}});
}

// Applies only in a window; a headless run waits for the next battle. Input still held keeps the
// quiet spell from starting.
void Bot::ResumeWhenLeftAlone(Engine& engine) {
  if (!standingBack_ || !settings_.Window) return;
  const double now = engine.GetTime().UnscaledTime;
  const Input& input = engine.GetInput();
  if (input.PointerHeld() || input.Steering()) lastInput_ = now;
  // The bot does not take the wheel in mid-battle: it resumes behind an advertisement or in the
  // garage.
  const bool waiting =
      engine.GetAds().Covering() || engine.GetScenes().ActiveBuildIndex() == kGarageScene;
  if (!waiting || now - lastInput_ < kResumeAfter) return;
  standingBack_ = false;
  press_ = Press::Idle;
  waitUntil_ = now + 1.0;
  // The time the player had it does not count against the bot.
  idleSince_ = now;
  engine.GetLog().Info("autoplay: no input for " + std::to_string(static_cast<int>(kResumeAfter)) +
                       " s; the demo goes on");
}

void Bot::ShowLabel(Engine& engine) {
  if (!labelTried_) {
    // Set before loading, so a failed label is logged once and not retried every frame.
    labelTried_ = true;
    try {
      const Template label = engine.GetAssets().LoadTemplate("demo_label");
      if (SceneObject* o = engine.Instantiate(label, Vector3{}, 0.0f)) {
        // The label must outlive scene changes, as it is made only once.
        engine.GetScenes().KeepAcrossScenes(*o);
        label_ = o->Ref();
      }
    } catch (const std::exception& e) {
      engine.GetLog().Error(std::string("autoplay: no demo label: ") + e.what());
    }
  }
  if (SceneObject* o = label_.Get()) {
    const bool shown = !standingBack_ && !stuck_;
    if (o->ActiveSelf() != shown) o->SetActive(shown);
  }
}

// Watch comes first because the steps after it rely on its view of the battle and on
// standingBack_, which it clears when a new battle starts.
void Bot::BeforeFrame(Engine& engine) {
  Watch(engine);
  ResumeWhenLeftAlone(engine);
  if (settings_.Window) ShowLabel(engine);
  if (engine.GetAds().Covering()) {
    // An advertisement in front of the game: the back key closes it, as a player's would.
    if (!standingBack_) engine.GetInput().SetBack(true);
    return;
  }
  const int scene = engine.GetScenes().ActiveBuildIndex();
  const double now = engine.GetTime().UnscaledTime;
  // A press begun in the old scene is dropped, since its widget may be gone, and the new scene
  // gets a moment to settle.
  if (scene != lastScene_) {
    lastScene_ = scene;
    press_ = Press::Idle;
    waitUntil_ = now + (settings_.Window ? 1.0 : 0.1);
    if (scene != kBattleScene) idleSince_ = now;
  }
  // Time in battle does not count, however long the battle lasts.
  if (scene != kBattleScene && !standingBack_ && now - idleSince_ > kStuckAfter)
    Fail(engine, "no battle started for " + std::to_string(static_cast<int>(kStuckAfter)) + " s");
  if (standingBack_ || stuck_ || Finished()) return;
  if (scene == kBattleScene) {
    Drive(engine);
    return;
  }
  // A finger still down from the battle is lifted in a frame of its own, so that the release
  // cannot mix with a garage press.
  if (fingerDown_) {
    engine.GetInput().SetPointerWorld(false, finger_);
    fingerDown_ = false;
    return;
  }
  if (scene == kGarageScene) Garage(engine);
}

// Logs the summary and traces the same figures. The result is 4 if the bot got stuck or a check
// failed, otherwise 0.
int Bot::Finish(Engine& engine, const FrameStats::Figures& frames) {
  const Time& time = engine.GetTime();
  const auto lines = log_.Lines(time.UnscaledTime, time.FrameCount, frames);
  for (const auto& line : lines) engine.GetLog().Info(line);
  if (engine.GetTrace().Enabled())
    engine.GetTrace().Emit("summary", log_.Event(time.UnscaledTime, time.FrameCount, frames));
  if (stuck_ || log_.FailedChecks() > 0) return 4;
  return 0;
}
