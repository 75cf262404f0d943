#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "RankIndex.h"
#include "Store.h"

/// Where the rank order of every leaderboard period is kept: each account's best, ranked best
/// first, then newest first, then by account (RankIndex's order). It is a cache of the store,
/// which stays the truth: whatever holds it can be refilled from the store at any time.
/// Not thread-safe: the caller serialises calls.
class Ranks {
 public:
  /// One leaderboard's period of one span: `Start` is the period's first millisecond.
  struct Period {
    std::string Board;
    Span Which = Span::AllTime;
    int64_t Start = 0;
  };
  using Entry = RankIndex::Entry;

  virtual ~Ranks() = default;
  /// Makes sure the period is held (filled from the store when it is not).
  virtual void Prepare(const Period& period) = 0;
  /// Keeps `entry` as its account's if it beats the one held; true if so.
  virtual bool Offer(const Period& period, const Entry& entry) = 0;
  /// 1 for the best.
  virtual std::optional<int64_t> RankOf(const Period& period, int64_t accountId) = 0;
  virtual std::optional<Entry> EntryOf(const Period& period, int64_t accountId) = 0;
  /// Up to `limit` entries after `after` in rank order (from the top without it).
  virtual std::vector<Entry> Page(const Period& period, const std::optional<Entry>& after,
                                  int limit) = 0;
  /// Up to `limit` entries from rank `first` (1-based).
  virtual std::vector<Entry> FromRank(const Period& period, int64_t first, int limit) = 0;
  /// True when `period` is held and reading it changes nothing, so that reads of it may run side
  /// by side while nothing writes; false (the default) has every call made alone.
  virtual bool Holds(const Period&) const { return false; }
};
