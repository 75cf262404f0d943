#pragma once

#include <mutex>
#include <shared_mutex>

#include "Ranks.h"

/// Ranks that several threads may call, around another Ranks: a write runs alone, and reads of a
/// period the inner ranks hold run side by side (the rest alone too, since a read may fill).
class LockedRanks : public Ranks {
 public:
  explicit LockedRanks(Ranks& inner) : inner_(inner) {}

  /// Runs `read(inner)` with no write in between, so that the lookups it makes agree with each
  /// other (a rank and the page around it are of one moment).
  template <class Read>
  auto Reading(const Period& period, Read read) {
    {
      std::shared_lock lock(mutex_);
      if (inner_.Holds(period)) return read(inner_);
    }
    std::unique_lock lock(mutex_);
    return read(inner_);
  }

  void Prepare(const Period& period) override {
    {
      std::shared_lock lock(mutex_);
      if (inner_.Holds(period)) return;
    }
    std::unique_lock lock(mutex_);
    inner_.Prepare(period);
  }
  bool Offer(const Period& period, const Entry& entry) override {
    std::unique_lock lock(mutex_);
    return inner_.Offer(period, entry);
  }
  std::optional<int64_t> RankOf(const Period& period, int64_t accountId) override {
    return Reading(period, [&](Ranks& r) { return r.RankOf(period, accountId); });
  }
  std::optional<Entry> EntryOf(const Period& period, int64_t accountId) override {
    return Reading(period, [&](Ranks& r) { return r.EntryOf(period, accountId); });
  }
  std::vector<Entry> Page(const Period& period, const std::optional<Entry>& after,
                          int limit) override {
    return Reading(period, [&](Ranks& r) { return r.Page(period, after, limit); });
  }
  std::vector<Entry> FromRank(const Period& period, int64_t first, int limit) override {
    return Reading(period, [&](Ranks& r) { return r.FromRank(period, first, limit); });
  }
  bool Holds(const Period& period) const override {
    std::shared_lock lock(mutex_);
    return inner_.Holds(period);
  }

 private:
  Ranks& inner_;
  mutable std::shared_mutex mutex_;
};
