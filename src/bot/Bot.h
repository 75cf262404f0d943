#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "AutoPlayer.h"
#include "GameRunner.h"
#include "ObjectRef.h"
#include "Vector2.h"
#include "bot/BotGarage.h"
#include "bot/BotPilot.h"
#include "bot/CampaignLog.h"

class Engine;

/// The game's own player (--autoplay): it drives the car with the pointer in battles and presses
/// the garage's widgets, through the input layer alone, keeps the campaign's log and checks that
/// the profile's rising values never go back. Deterministic: it draws no random numbers.
///
/// In a window it plays at normal speed and waits between presses so that a watcher can follow,
/// with a label that says it is a demo; a press of the player's takes over until the next battle
/// starts, or until the garage (or an advertisement) has seen no input for kResumeAfter seconds.
/// A headless run has neither the label nor the wait.
class Bot : public AutoPlayer {
 public:
  enum class Goal { None, Extreme };
  static constexpr double kResumeAfter = 20.0;
  struct Settings {
    std::optional<int> Battles;
    Goal Until = Goal::None;
    /// A window shows the run: presses are spaced out for the eye.
    bool Window = false;
  };

  explicit Bot(Settings settings);

  /// The runner's hook: --autoplay with the goal "extreme".
  static GameRunner::Autoplay Hook();

  void BeforeFrame(Engine& engine) override;
  void PlayerPressed(Engine& engine) override;
  bool Finished() const override;
  int Finish(Engine& engine, const FrameStats::Figures& frames) override;

  const CampaignLog& Campaign() const { return log_; }
  /// The player has taken over.
  bool StandingBack() const { return standingBack_; }
  /// The bot could not go on (a widget it needs is missing, or nothing happened for long).
  bool Stuck() const { return stuck_; }

 private:
  void Watch(Engine& engine);
  void CheckRising(Engine& engine);
  void Drive(Engine& engine);
  void Garage(Engine& engine);
  void Fail(Engine& engine, const std::string& why);
  /// In a window: the player who took over has left the garage alone long enough.
  void ResumeWhenLeftAlone(Engine& engine);
  /// The demo's label, made on first need, shown while the bot plays.
  void ShowLabel(Engine& engine);

  Settings settings_;
  CampaignLog log_;
  BotGarage garage_;
  BotPilot pilot_;

  bool standingBack_ = false;
  // Real time of the player's last press, or of a finger or steering still held.
  double lastInput_ = 0.0;
  ObjectRef label_;
  bool labelTried_ = false;
  bool stuck_ = false;
  bool extremeOpen_ = false;

  // The battle under way.
  bool inBattle_ = false;
  bool levelWon_ = false;
  bool bossDown_ = false;
  bool deadAtBoss_ = false;
  // The wave and the score the battle's state showed last: the state goes with the battle scene.
  int wave_ = 0;
  int score_ = 0;
  bool victory_ = false;
  int mode_ = 0;
  // The balances once the start was paid: what the battle earned is the difference at its end.
  int gemsAtStart_ = 0;
  int currencyAtStart_ = 0;
  int level_ = 0;
  double lastGameTime_ = 0.0;
  bool fingerDown_ = false;
  Vector2 finger_;
  int planIn_ = 0;
  /// The lines of the guns the car took into this battle.
  std::vector<BotPilot::GunLine> guns_;

  // The garage's press under way: down, up, then a pause.
  enum class Press { Idle, Down, Up };
  Press press_ = Press::Idle;
  Vector2 pressAt_;
  double waitUntil_ = 0.0;
  double idleSince_ = 0.0;
  int lastScene_ = -1;

  // Balances and rising values as last seen.
  bool seen_ = false;
  int currency_ = 0;
  int gems_ = 0;
  std::array<int, 31> won_{};
  std::array<int, 5> achievements_{};
  int timePlayed_ = 0;
};
