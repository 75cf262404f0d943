/*
 * Tests the in-memory rank index: its order, its rule of one best entry per account, and its
 * paging. Entries go in through Offer and are read back by page, by rank and by account, and these
 * views must agree with each other.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "RankIndex.h"

namespace {

using Entry = RankIndex::Entry;

TEST(RankIndexTest, OrdersByScoreThenNewestThenAccount) {
  RankIndex index;
  // An entry reads score, time, account.
  index.Offer({100, 10, 3});
  index.Offer({100, 20, 5});  // same score, newer: ahead
  index.Offer({100, 20, 4});  // same score and time: lower account ahead
  index.Offer({200, 1, 9});
  std::vector<int64_t> order;
  for (const Entry& e : index.Page(std::nullopt, 10)) order.push_back(e.AccountId);
  EXPECT_EQ(order, (std::vector<int64_t>{9, 4, 5, 3}));
  EXPECT_EQ(index.RankOf(9), 1);
  EXPECT_EQ(index.RankOf(3), 4);
  EXPECT_EQ(index.RankOf(77), std::nullopt);
}

TEST(RankIndexTest, KeepsOnlyEachAccountsBest) {
  RankIndex index;
  EXPECT_TRUE(index.Offer({50, 1, 1}));
  EXPECT_TRUE(index.Offer({60, 1, 2}));
  EXPECT_FALSE(index.Offer({40, 2, 1}));
  EXPECT_FALSE(index.Offer({50, 3, 1}));  // equal is not better: the first stays
  EXPECT_EQ(index.EntryOf(1)->SubmittedAt, 1);
  // A better score replaces the account's entry instead of adding one, so the size stays 2 and
  // account 1 passes account 2, 70 to 60.
  EXPECT_TRUE(index.Offer({70, 4, 1}));
  EXPECT_EQ(index.Size(), 2u);
  EXPECT_EQ(index.RankOf(1), 1);
  EXPECT_EQ(index.RankOf(2), 2);
}

// Pages walked by keyset, with many ties and improvements between pages, match a sorted copy:
// no player repeats or goes missing, and ranks agree with positions.
TEST(RankIndexTest, KeysetPagesAndRanksMatchASortedCopy) {
  // The fixed seed makes each run draw the same entries.
  std::mt19937 random(7);
  RankIndex index;
  std::map<int64_t, Entry> best;
  for (int i = 0; i < 3000; ++i) {
    Entry e{static_cast<int64_t>(random() % 20) * 4, static_cast<int64_t>(random() % 50),
            static_cast<int64_t>(random() % 700)};
    index.Offer(e);
    auto it = best.find(e.AccountId);
    // Strictly greater, as in Offer: on an equal score the earlier entry stays, even if the new
    // one has a later time.
    if (it == best.end() || e.Score > it->second.Score) best[e.AccountId] = e;
  }
  std::vector<Entry> sorted;
  for (auto& [id, e] : best) sorted.push_back(e);
  // Score and time are compared with a and b swapped, so they fall, while accounts rise. {100, 20,
  // 5} goes before {100, 10, 3} because 10 < 20 is settled before the accounts are looked at.
  std::sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) {
    return std::tie(b.Score, b.SubmittedAt, a.AccountId) <
           std::tie(a.Score, a.SubmittedAt, b.AccountId);
  });
  ASSERT_EQ(index.Size(), sorted.size());
  std::vector<Entry> walked;
  std::optional<Entry> cursor;
  for (;;) {
    // The cursor is the last entry already seen and is itself left out of the next page; an empty
    // page ends the walk.
    auto page = index.Page(cursor, 13);
    if (page.empty()) break;
    walked.insert(walked.end(), page.begin(), page.end());
    cursor = page.back();
  }
  ASSERT_EQ(walked.size(), sorted.size());
  for (size_t i = 0; i < sorted.size(); ++i) {
    EXPECT_EQ(walked[i].AccountId, sorted[i].AccountId) << i;
    EXPECT_EQ(index.RankOf(sorted[i].AccountId), static_cast<int64_t>(i) + 1);
  }
  // Ranks count from 1, so rank 101 is sorted[100].
  auto around = index.FromRank(101, 3);
  ASSERT_EQ(around.size(), 3u);
  EXPECT_EQ(around[0].AccountId, sorted[100].AccountId);
}

}  // namespace
