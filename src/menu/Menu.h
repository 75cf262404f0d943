#pragma once

#include "ScriptClass.h"

/// The garage menu. For now it offers the games service's two screens.
class Menu : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<Menu>& c) {
    c.Operation("AchievementsButton", &Menu::AchievementsButton)
        .Operation("LeaderboardButton", &Menu::LeaderboardButton);
  }
  /// The games service's achievements screen, over the menu.
  void AchievementsButton();
  /// The games service's leaderboard screen, over the menu.
  void LeaderboardButton();
};
