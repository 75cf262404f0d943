#pragma once

#include <mutex>

#include "Ranks.h"

/// Ranks that several threads may call: each call runs under one lock around another Ranks.
class LockedRanks : public Ranks {
 public:
  explicit LockedRanks(Ranks& inner) : inner_(inner) {}

  void Prepare(const Period& period) override {
    std::lock_guard lock(mutex_);
    inner_.Prepare(period);
  }
  bool Offer(const Period& period, const Entry& entry) override {
    std::lock_guard lock(mutex_);
    return inner_.Offer(period, entry);
  }
  std::optional<int64_t> RankOf(const Period& period, int64_t accountId) override {
    std::lock_guard lock(mutex_);
    return inner_.RankOf(period, accountId);
  }
  std::optional<Entry> EntryOf(const Period& period, int64_t accountId) override {
    std::lock_guard lock(mutex_);
    return inner_.EntryOf(period, accountId);
  }
  std::vector<Entry> Page(const Period& period, const std::optional<Entry>& after,
                          int limit) override {
    std::lock_guard lock(mutex_);
    return inner_.Page(period, after, limit);
  }
  std::vector<Entry> FromRank(const Period& period, int64_t first, int limit) override {
    std::lock_guard lock(mutex_);
    return inner_.FromRank(period, first, limit);
  }

 private:
  Ranks& inner_;
  std::mutex mutex_;
};
