#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "RankIndex.h"
#include "Store.h"

/// Where the rank order of every leaderboard period is kept: each account's best, ranked best
/// first, then newest first, then by account (RankIndex's order). It is a cache of the store,
/// which stays the truth: whatever holds it can be refilled from the store at any time.
/// Not thread-safe: the caller serialises calls, but for reads of a period that Holds says is
/// held, which may run side by side while nothing writes (LockedRanks keeps both rules).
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

  // Answers made of several look-ups, each of one moment where the ranks can (one round trip in
  // Redis); by default the look-ups one after the other.
  /// The account's entry and rank.
  virtual std::pair<std::optional<Entry>, std::optional<int64_t>> EntryAndRank(const Period& period,
                                                                               int64_t accountId) {
    return {EntryOf(period, accountId), RankOf(period, accountId)};
  }
  /// Page's entries and the rank of the first (0 for none).
  virtual std::pair<std::vector<Entry>, int64_t> RankedPage(const Period& period,
                                                            const std::optional<Entry>& after,
                                                            int limit) {
    std::vector<Entry> page = Page(period, after, limit);
    int64_t rank = page.empty() ? 0 : RankOf(period, page.front().AccountId).value_or(0);
    return {std::move(page), rank};
  }
  /// The account's rank and the entries from `around` above it to `around` below it, the first
  /// at rank `First`; no entries without a rank.
  struct Around {
    std::optional<int64_t> Rank;
    int64_t First = 1;
    std::vector<Entry> Entries;
  };
  virtual Around Surrounding(const Period& period, int64_t accountId, int around) {
    Around a;
    a.Rank = RankOf(period, accountId);
    if (!a.Rank) return a;
    a.First = std::max<int64_t>(1, *a.Rank - around);
    a.Entries = FromRank(period, a.First, static_cast<int>(*a.Rank - a.First) + around + 1);
    return a;
  }
  /// True when `period` is held and reading it changes nothing, so that reads of it may run side
  /// by side while nothing writes; false (the default) has every call made alone.
  virtual bool Holds(const Period&) const { return false; }
  /// True when calls may come from several threads at once, each atomic on its own (ranks that
  /// several instances share: a lock in one would not make two of its calls one moment anyway).
  virtual bool ThreadSafe() const { return false; }
};
