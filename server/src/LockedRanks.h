#pragma once

#include <mutex>
#include <shared_mutex>

#include "Ranks.h"

/// Ranks that several threads may call, around another Ranks: a write runs alone, and reads of a
/// period the inner ranks hold run side by side (the rest alone too, since a read may fill).
/// Ranks that are thread-safe themselves are called without a lock.
class LockedRanks : public Ranks {
 public:
  explicit LockedRanks(Ranks& inner) : inner_(inner) {}

  /// Runs `read(inner)` with no write in between, so that the lookups it makes agree with each
  /// other (a rank and the page around it are of one moment).
  template <class Read>
  auto Reading(const Period& period, Read read) {
    if (inner_.ThreadSafe()) return read(inner_);
    {
      std::shared_lock lock(mutex_);
      if (inner_.Holds(period)) return read(inner_);
    }
    std::unique_lock lock(mutex_);
    return read(inner_);
  }

  void Prepare(const Period& period) override {
    if (inner_.ThreadSafe()) return inner_.Prepare(period);
    {
      std::shared_lock lock(mutex_);
      if (inner_.Holds(period)) return;
    }
    std::unique_lock lock(mutex_);
    inner_.Prepare(period);
  }
  bool Offer(const Period& period, const Entry& entry) override {
    if (inner_.ThreadSafe()) return inner_.Offer(period, entry);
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
  std::pair<std::optional<Entry>, std::optional<int64_t>> EntryAndRank(const Period& period,
                                                                       int64_t accountId) override {
    return Reading(period, [&](Ranks& r) { return r.EntryAndRank(period, accountId); });
  }
  std::pair<std::vector<Entry>, int64_t> RankedPage(const Period& period,
                                                    const std::optional<Entry>& after,
                                                    int limit) override {
    return Reading(period, [&](Ranks& r) { return r.RankedPage(period, after, limit); });
  }
  Around Surrounding(const Period& period, int64_t accountId, int around) override {
    return Reading(period, [&](Ranks& r) { return r.Surrounding(period, accountId, around); });
  }
  bool Holds(const Period& period) const override {
    std::shared_lock lock(mutex_);
    return inner_.Holds(period);
  }

 private:
  Ranks& inner_;
  mutable std::shared_mutex mutex_;
};
