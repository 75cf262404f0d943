#pragma once

#include <functional>
#include <memory>

#include "GamesBackend.h"

class GamesDatabase;

/// The games service on this machine: an SQLite file (GamesDatabase) that several data folders
/// may share, like phones on one account. Failures of the store answer Failed, with the reason
/// left in `LastError()`.
class LocalGamesBackend : public GamesBackend {
 public:
  /// `now` gives the ISO 8601 UTC time that records are stamped with.
  LocalGamesBackend(std::unique_ptr<GamesDatabase> db, std::function<std::string()> now);
  ~LocalGamesBackend() override;

  bool Remote() const override { return false; }
  GamesStatus SignIn(bool& returning) override;
  GamesStatus ReportScore(const std::string& board, int64_t score, const std::string& requestId,
                          const std::string& run) override;
  GamesStatus ReportProgress(const std::string& id, int percent, const std::string& requestId,
                             bool& unlocked) override;
  GamesStatus TopScores(const std::string& board, int limit, Board& out) override;
  /// This machine's store keeps scores, not runs: there is none to watch.
  GamesStatus ReadRun(const std::string&, const std::string&, std::string&) override {
    return GamesStatus::NotFound;
  }
  GamesStatus Achievements(std::vector<AchievementState>& out) override;
  GamesStatus FindSlot(const std::string& name, SlotState& out) override;
  GamesStatus ReadSlot(const std::string& name, std::vector<uint8_t>& data) override;
  GamesStatus CommitSlot(const std::string& name, const SlotState& read, const SlotUpdate& update,
                         std::vector<uint8_t> data, SlotState& answer) override;

  GamesDatabase& Database() { return *db_; }
  std::string LastError() const override { return error_; }

 private:
  template <class F>
  GamesStatus Guard(F&& work);

  std::unique_ptr<GamesDatabase> db_;
  std::function<std::string()> now_;
  std::string error_;
};
