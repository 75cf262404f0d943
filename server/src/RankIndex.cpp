/*
 * Holds each entry twice, by account in a hash map and in rank order in a tree that can count
 * positions; Offer and Clear change both together, so an entry found in the map is also in the
 * tree.
 */
#include "RankIndex.h"

bool RankIndex::Offer(const Entry& entry) {
  auto it = byAccount_.find(entry.AccountId);
  if (it != byAccount_.end()) {
    if (entry.Score <= it->second.Score) return false;
    // The tree finds an entry by its full value, so the old one must go before it is overwritten.
    tree_.erase(it->second);
    it->second = entry;
  } else {
    byAccount_.emplace(entry.AccountId, entry);
  }
  tree_.insert(entry);
  return true;
}

std::optional<int64_t> RankIndex::RankOf(int64_t accountId) const {
  auto it = byAccount_.find(accountId);
  if (it == byAccount_.end()) return std::nullopt;
  return static_cast<int64_t>(tree_.order_of_key(it->second)) + 1;
}

std::optional<RankIndex::Entry> RankIndex::EntryOf(int64_t accountId) const {
  auto it = byAccount_.find(accountId);
  if (it == byAccount_.end()) return std::nullopt;
  return it->second;
}

std::vector<RankIndex::Entry> RankIndex::Page(const std::optional<Entry>& after, int limit) const {
  std::vector<Entry> out;
  // `after` need not still be in the tree: the page starts at the first entry ranked below it.
  auto it = after ? tree_.upper_bound(*after) : tree_.begin();
  for (; it != tree_.end() && static_cast<int>(out.size()) < limit; ++it) out.push_back(*it);
  return out;
}

std::vector<RankIndex::Entry> RankIndex::FromRank(int64_t first, int limit) const {
  std::vector<Entry> out;
  if (first < 1) first = 1;
  auto it = tree_.find_by_order(static_cast<size_t>(first - 1));
  for (; it != tree_.end() && static_cast<int>(out.size()) < limit; ++it) out.push_back(*it);
  return out;
}

void RankIndex::Clear() {
  tree_.clear();
  byAccount_.clear();
}
