#pragma once

#include <string>

#include "ScriptClass.h"

/// The games service's identifiers of the game's five achievements and its leaderboard; their
/// values are settings of the scene.
class GPGSIds : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<GPGSIds>& c);

  std::string achievement_rookie;
  std::string achievement_novice;
  std::string achievement_intermediate;
  std::string achievement_expert;
  std::string achievement_master;
  std::string leaderboard_extreme_high_scores;
};
