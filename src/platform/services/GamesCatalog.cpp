/*
 * Turns the object's parallel lists of identifiers, names and hints into the resource lists the
 * games service takes. OnCreated pairs them by position and hands both results over in one call,
 * so the lists must be filled before it runs.
 */
#include "GamesCatalog.h"

#include <algorithm>

#include "EngineContext.h"
#include "GamesService.h"
#include "Log.h"
#include "World.h"

namespace {
// Pairs up to the end of the shorter list: 3 identifiers with 2 names log an error and give 2
// resources.
std::vector<GamesService::Resource> Pair(const std::vector<std::string>& ids,
                                         const std::vector<std::string>& names, Log& log,
                                         const char* what) {
  if (ids.size() != names.size()) {
    log.Error(std::string("GamesCatalog: ") + std::to_string(ids.size()) + " " + what +
              " identifiers but " + std::to_string(names.size()) +
              " names; the extra ones are left out");
  }
  std::vector<GamesService::Resource> out;
  for (size_t i = 0; i < std::min(ids.size(), names.size()); ++i) out.push_back({ids[i], names[i]});
  return out;
}
}  // namespace

void GamesCatalog::Describe(ScriptClassBuilder<GamesCatalog>& c) {
  c.Field("AchievementIds", &GamesCatalog::AchievementIds)
      .Field("AchievementNames", &GamesCatalog::AchievementNames)
      .Field("AchievementHints", &GamesCatalog::AchievementHints)
      .Field("LeaderboardIds", &GamesCatalog::LeaderboardIds)
      .Field("LeaderboardNames", &GamesCatalog::LeaderboardNames);
}

void GamesCatalog::OnCreated() {
  std::vector<GamesService::Resource> achievements =
      Pair(AchievementIds, AchievementNames, GetLog(), "achievement");
  // Stops at the shorter of the two, so surplus hints are dropped and achievements without one
  // keep their default.
  for (size_t i = 0; i < achievements.size() && i < AchievementHints.size(); ++i)
    achievements[i].Hint = AchievementHints[i];
  GetWorld().GetContext().GetGames().SetCatalog(
      std::move(achievements), Pair(LeaderboardIds, LeaderboardNames, GetLog(), "leaderboard"));
}
