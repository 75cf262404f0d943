#pragma once

#include <array>
#include <map>

#include "Ranks.h"

/// Ranks in this process's memory: one RankIndex per leaderboard and span, for its current
/// period, filled from the store when first used and again when its period moves on. Right for
/// one instance; with several, each sees only what it was told since it filled.
class MemoryRanks : public Ranks {
 public:
  explicit MemoryRanks(Store& store) : store_(store) {}

  void Prepare(const Period& period) override { At(period); }
  bool Offer(const Period& period, const Entry& entry) override { return At(period).Offer(entry); }
  std::optional<int64_t> RankOf(const Period& period, int64_t accountId) override {
    return At(period).RankOf(accountId);
  }
  std::optional<Entry> EntryOf(const Period& period, int64_t accountId) override {
    return At(period).EntryOf(accountId);
  }
  std::vector<Entry> Page(const Period& period, const std::optional<Entry>& after,
                          int limit) override {
    return At(period).Page(after, limit);
  }
  std::vector<Entry> FromRank(const Period& period, int64_t first, int limit) override {
    return At(period).FromRank(first, limit);
  }
  bool Holds(const Period& period) const override {
    auto it = boards_.find(period.Board);
    return it != boards_.end() &&
           it->second[static_cast<size_t>(period.Which)].Start == period.Start;
  }
  /// Forgets everything; each period is filled from the store again at its next use.
  void Clear() { boards_.clear(); }

 private:
  struct Held {
    RankIndex Index;
    int64_t Start = -1;
  };
  RankIndex& At(const Period& period);

  Store& store_;
  std::map<std::string, std::array<Held, 3>> boards_;
};
