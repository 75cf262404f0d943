/*
 * Answers the games service's calls from a database on this machine, with no network, token or
 * outbox. Each operation passes its work as a lambda to Guard, which turns exceptions into a
 * status, so the bodies can call the database without checking for errors. Slots carry no version
 * here: CommitSlot detects a change by comparing the time stamp and played time from FindSlot with
 * the stored ones.
 */
#include "LocalGamesBackend.h"

#include "GamesDatabase.h"

LocalGamesBackend::LocalGamesBackend(std::unique_ptr<GamesDatabase> db,
                                     std::function<std::string()> now)
    : db_(std::move(db)), now_(std::move(now)) {}

// Defined here because the unique_ptr needs the full GamesDatabase type to delete it, and the
// header only declares it.
LocalGamesBackend::~LocalGamesBackend() = default;

// Outputs filled before an exception stay filled, and a success does not clear the text of an
// earlier failure.
template <class F>
GamesStatus LocalGamesBackend::Guard(F&& work) {
  try {
    work();
    return GamesStatus::Success;
  } catch (const std::exception& e) {
    error_ = e.what();
    return GamesStatus::Failed;
  }
}

GamesStatus LocalGamesBackend::SignIn(bool& returning) {
  return Guard([&] { returning = db_->HasHistory(); });
}

GamesStatus LocalGamesBackend::ReportScore(const std::string& board, int64_t score,
                                           const std::string&, const std::string&) {
  return Guard([&] { db_->AddScore(board, score, now_()); });
}

GamesStatus LocalGamesBackend::ReportProgress(const std::string& id, int percent,
                                              const std::string&, bool& unlocked) {
  return Guard([&] { unlocked = db_->ReportProgress(id, percent, now_()); });
}

GamesStatus LocalGamesBackend::TopScores(const std::string& board, int limit, Board& out) {
  return Guard([&] {
    // Ranks count the rows in the order the database gives them, from 1, so equal scores still get
    // different ranks.
    int64_t rank = 0;
    for (const auto& s : db_->TopScores(board, limit)) {
      out.Top.push_back({++rank, "", s.Value, s.ReportedAt, false, {}});
    }
    out.Best = db_->BestScore(board);
  });
}

GamesStatus LocalGamesBackend::Achievements(std::vector<AchievementState>& out) {
  return Guard([&] {
    for (const auto& a : db_->Achievements()) {
      out.push_back({a.Id, a.Progress, a.UnlockedAt.has_value()});
    }
  });
}

GamesStatus LocalGamesBackend::FindSlot(const std::string& name, SlotState& out) {
  return Guard([&] {
    if (const auto slot = db_->FindSlot(name)) {
      out.Exists = true;
      out.Description = slot->Description;
      out.PlayedTimeMs = slot->PlayedTimeMs;
      out.ModifiedAt = slot->ModifiedAt;
    }
  });
}

GamesStatus LocalGamesBackend::ReadSlot(const std::string& name, std::vector<uint8_t>& data) {
  return Guard([&] {
    if (auto slot = db_->FindSlot(name)) data = std::move(slot->Data);
  });
}

GamesStatus LocalGamesBackend::CommitSlot(const std::string& name, const SlotState& read,
                                          const SlotUpdate& update, std::vector<uint8_t> data,
                                          SlotState& answer) {
  return Guard([&] {
    const auto current = db_->FindSlot(name);
    // True if the slot appeared, vanished or was rewritten since the caller read it.
    const bool changedElsewhere = current.has_value() != read.Exists ||
                                  (current && (current->ModifiedAt != read.ModifiedAt ||
                                               current->PlayedTimeMs != read.PlayedTimeMs));
    const std::optional<int64_t> mine =
        update.PlayedTimeMs ? update.PlayedTimeMs : read.PlayedTimeMs;
    // Read at 5000, committing 6000, stored meanwhile 9000: the stored slot stays and `data` is
    // dropped. At equal times the commit wins, and without a change elsewhere even a shorter time
    // is written.
    const bool keepStored = changedElsewhere && current && update.LongestPlaytimeWins &&
                            current->PlayedTimeMs.value_or(0) > mine.value_or(0);
    GamesDatabase::Slot next;
    if (keepStored) {
      next = *current;
    } else {
      next.Name = name;
      next.Data = std::move(data);
      // Fields the update leaves out must not erase what is stored now.
      next.Description =
          update.Description ? *update.Description : (current ? current->Description : "");
      next.PlayedTimeMs = mine ? mine : (current ? current->PlayedTimeMs : std::nullopt);
      next.ModifiedAt = now_();
      db_->PutSlot(next);
    }
    // Reached only if the write did not throw.
    answer.Exists = true;
    answer.Description = next.Description;
    answer.PlayedTimeMs = next.PlayedTimeMs;
    answer.ModifiedAt = next.ModifiedAt;
  });
}
