#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "GamesStatus.h"

/// Where the games service's data lives: the local store or a games server. Calls block and are
/// made one at a time: on the frame loop for a local backend, on the service's worker thread for
/// a remote one (Remote()). Nothing here touches the engine.
class GamesBackend {
 public:
  struct ScoreRow {
    int64_t Rank = 0;
    std::string Name;
    int64_t Score = 0;
    /// ISO 8601 UTC.
    std::string At;
    /// A server played the run again and reached this score; `Entry` names the run.
    bool Verified = false;
    std::string Entry;
  };
  struct Board {
    std::vector<ScoreRow> Top;
    std::optional<int64_t> Best;
    /// Whether a server that verifies runs has verified the player's best; empty where no
    /// server verifies (this machine's store). `BestState` tells of the newest run: "queued",
    /// "verified" or "refused".
    std::optional<bool> BestVerified;
    std::string BestState;
  };
  struct AchievementState {
    std::string Id;
    int Progress = 0;
    bool Unlocked = false;
  };
  /// A saved game's metadata as the backend knows it; `Version` tells a later commit what it read.
  struct SlotState {
    bool Exists = false;
    std::string Description;
    std::optional<int64_t> PlayedTimeMs;
    std::string ModifiedAt;
    std::string Version;
  };
  struct SlotUpdate {
    std::optional<std::string> Description;
    std::optional<int64_t> PlayedTimeMs;
    /// Which version stays when the slot changed since `read`: the longer played time (the
    /// commit on a tie) when true, else always the commit.
    bool LongestPlaytimeWins = true;
  };

  virtual ~GamesBackend() = default;
  virtual bool Remote() const = 0;
  /// Why the last call failed, for the log (never a secret).
  virtual std::string LastError() const = 0;
  /// The service is going away and will not wait: the call in progress, and every later one,
  /// gives up at once. Safe from another thread than the one making the calls.
  virtual void Abandon() {}

  /// Whether the player has left anything here (`returning`).
  virtual GamesStatus SignIn(bool& returning) = 0;
  /// `run`: the battle's run record (compressed), for a server that plays it again; may be
  /// empty.
  virtual GamesStatus ReportScore(const std::string& board, int64_t score,
                                  const std::string& requestId, const std::string& run) = 0;
  /// `unlocked`: this report earned it.
  virtual GamesStatus ReportProgress(const std::string& id, int percent,
                                     const std::string& requestId, bool& unlocked) = 0;
  virtual GamesStatus TopScores(const std::string& board, int limit, Board& out) = 0;
  /// The run record of a verified entry (`ScoreRow::Entry`), compressed as the game wrote it.
  virtual GamesStatus ReadRun(const std::string& board, const std::string& entry,
                              std::string& record) = 0;
  virtual GamesStatus Achievements(std::vector<AchievementState>& out) = 0;
  virtual GamesStatus FindSlot(const std::string& name, SlotState& out) = 0;
  virtual GamesStatus ReadSlot(const std::string& name, std::vector<uint8_t>& data) = 0;
  /// Writes unless the rule keeps the stored version; `answer` is the slot as it then is.
  virtual GamesStatus CommitSlot(const std::string& name, const SlotState& read,
                                 const SlotUpdate& update, std::vector<uint8_t> data,
                                 SlotState& answer) = 0;
};
