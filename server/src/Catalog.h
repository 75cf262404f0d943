#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// The achievements and leaderboards the server accepts reports for, with the names clients
/// show, and each leaderboard's plausibility rule.
class Catalog {
 public:
  struct Achievement {
    std::string Id;
    std::string Name;
  };
  struct Leaderboard {
    std::string Id;
    std::string Name;
    /// A score must be a multiple of this (1: any).
    int64_t MultipleOf = 1;
    /// A run of s seconds scores at most s times this (0: no bound); a report without its run's
    /// length is held to MaxRunSeconds.
    int64_t MaxPointsPerSecond = 0;
    int64_t MaxRunSeconds = 0;
  };

  /// Throws std::runtime_error with what is wrong.
  static Catalog Parse(const std::string& json);
  /// The one built from server/catalog.json.
  static Catalog Default();

  const Achievement* FindAchievement(const std::string& id) const;
  const Leaderboard* FindLeaderboard(const std::string& id) const;
  /// Empty if `score` (of a run of `runSeconds`, if known) is plausible; otherwise why not.
  static std::string Implausible(const Leaderboard& board, int64_t score, int64_t runSeconds);
  std::string Json() const;

  std::vector<Achievement> Achievements;
  std::vector<Leaderboard> Leaderboards;
};
