#pragma once

#include <array>
#include <string>
#include <utility>

#include "menu/MenuPage.h"

class ProfileStore;
class SceneManager;

/// The bot's choices in the garage, one press at a time: answer what is open, spend stat
/// points, gems and currency, fit the best projectiles, choose boosts, then start the highest
/// open level (Extreme once it is open). It reads the profile and what the screen shows; every
/// change it makes is a press of a widget, named by its object path.
class BotGarage {
 public:
  /// The path of the next widget to press; empty when there is nothing the bot can press.
  std::string Next(const SceneManager& scenes, const ProfileStore& profile);
  /// The last battle's end and what it earned, for the choice of level and boosts.
  void BattleEnded(int mode, int level, bool victory, int gems, int currency);

  /// The won-level flags of "UnlockedLevels" (31 of them, damaged pieces read as not won).
  static std::array<int, 31> WonLevels(const ProfileStore& profile);
  /// The level the bot would start: mode 0 to 3 and level 1 to 10 (1 for Extreme).
  std::pair<int, int> Target(const ProfileStore& profile) const;
  /// The first level not won yet (Extreme once it is open).
  static std::pair<int, int> Frontier(const std::array<int, 31>& won);
  /// The gems for a strike are there: a try at the frontier with every boost at the top level.
  static bool Strike(const ProfileStore& profile);
  /// The stat points the car can still take beyond those waiting to be spent (negative when
  /// more wait than fit).
  static int StatRoom(const ProfileStore& profile);

 private:
  std::string Popup(const SceneManager& scenes);
  std::string Spend(const SceneManager& scenes, const ProfileStore& profile);
  std::string Start(const SceneManager& scenes, const ProfileStore& profile);
  std::string OnPage(const SceneManager& scenes, MenuPage page, const std::string& widget);

  // What the pop-up the bot opened is for: "buy", or a projectile kind to fit ("fit3").
  std::string intent_;
  int ratePrompts_ = 0;
  std::pair<int, int> frontier_{0, 1};
  // Tries at the frontier lost without boosts since it moved or was last won.
  int frontierLosses_ = 0;
  // The boosts chosen for the battle about to start.
  bool boosted_ = false;
  // What replays of won levels earned, by level (mode * 10 + level - 1): battles and their
  // worth in gems (coins at the rate the shop sells stat points for both).
  struct Earnings {
    int Battles = 0;
    double Worth = 0.0;
  };
  std::array<Earnings, 30> earned_{};
};
