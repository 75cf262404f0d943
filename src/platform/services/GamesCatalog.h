#pragma once

#include <string>
#include <vector>

#include "ScriptClass.h"

/// The achievements and leaderboards the games service holds for this game, with the names its
/// screens and pop-ups show, by slot; handed to the service when the object is created.
class GamesCatalog : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<GamesCatalog>& c);

  std::vector<std::string> AchievementIds;
  std::vector<std::string> AchievementNames;
  /// How each is earned, by slot; may be shorter than the names.
  std::vector<std::string> AchievementHints;
  std::vector<std::string> LeaderboardIds;
  std::vector<std::string> LeaderboardNames;

  void OnCreated() override;
};
