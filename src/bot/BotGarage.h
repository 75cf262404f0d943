#pragma once

#include <array>
#include <string>
#include <utility>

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
  /// The last battle's end, for the choice of level and boosts.
  void BattleEnded(int mode, int level, bool victory);

  /// The won-level flags of "UnlockedLevels" (31 of them, damaged pieces read as not won).
  static std::array<int, 31> WonLevels(const ProfileStore& profile);
  /// The level the bot would start: mode 0 to 3 and level 1 to 10 (1 for Extreme).
  std::pair<int, int> Target(const ProfileStore& profile) const;

 private:
  std::string Popup(const SceneManager& scenes);
  std::string Spend(const SceneManager& scenes, const ProfileStore& profile);
  std::string Start(const SceneManager& scenes, const ProfileStore& profile);
  std::string OnPage(const SceneManager& scenes, int page, const std::string& widget);

  // What the pop-up the bot opened is for: "buy", or a projectile kind to fit ("fit3").
  std::string intent_;
  int ratePrompts_ = 0;
  std::pair<int, int> lastLevel_{-1, -1};
  int lossesInARow_ = 0;
  bool farmNext_ = false;
};
