#pragma once

#include <cstdint>
#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>
#include <optional>
#include <unordered_map>
#include <vector>

/// The order of one leaderboard period in memory: each account's best score, ranked best first,
/// then newest first, then by account, so that every entry has one place and keyset pages never
/// repeat or skip one. Rank and page lookups are O(log n); the store is read only to fill it.
class RankIndex {
 public:
  struct Entry {
    int64_t Score = 0;
    int64_t SubmittedAt = 0;
    int64_t AccountId = 0;
  };

  /// Keeps `entry` as the account's if it beats the one held (or there is none); true if so.
  bool Offer(const Entry& entry);
  /// 1 for the best.
  std::optional<int64_t> RankOf(int64_t accountId) const;
  std::optional<Entry> EntryOf(int64_t accountId) const;
  /// Up to `limit` entries after `after` in rank order (from the top without it).
  std::vector<Entry> Page(const std::optional<Entry>& after, int limit) const;
  /// Up to `limit` entries from rank `first` (1-based).
  std::vector<Entry> FromRank(int64_t first, int limit) const;
  size_t Size() const { return tree_.size(); }
  void Clear();

 private:
  struct Before {
    bool operator()(const Entry& a, const Entry& b) const {
      if (a.Score != b.Score) return a.Score > b.Score;
      if (a.SubmittedAt != b.SubmittedAt) return a.SubmittedAt > b.SubmittedAt;
      return a.AccountId < b.AccountId;
    }
  };
  using Tree = __gnu_pbds::tree<Entry, __gnu_pbds::null_type, Before, __gnu_pbds::rb_tree_tag,
                                __gnu_pbds::tree_order_statistics_node_update>;

  Tree tree_;
  std::unordered_map<int64_t, Entry> byAccount_;
};
