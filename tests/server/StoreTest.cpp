// What every store must do alike; each case runs on the embedded store and on PostgreSQL.
#include <gtest/gtest.h>

#include "ServerTestSupport.h"
#include "StoreUrl.h"

namespace {

// The cases count rows and compare ids, so they rely on NewStoreUrl giving each of them an empty
// store. The caller owns what Open returns and must keep it alive as long as the reference taken
// from it.
class StoreTest : public servertest::BackendTest {
 protected:
  std::unique_ptr<Store> Open() { return StoreUrl::Open(NewStoreUrl(), PostgresStore::Settings{}); }
};
SERVER_BACKENDS(StoreTest);

TEST_P(StoreTest, ScoresKeepTheBestAndCountARequestIdOnce) {
  auto opened = Open();
  Store& store = *opened;
  int64_t a = store.CreateAccount("device-a", "h", 1).Id;
  auto report = [&](const std::string& id, int64_t value, int64_t now) {
    // One report is filed under two periods at once: all-time period 0 and daily period 7.
    return store.ReportScore({a, "board", id, value, now, {{Span::AllTime, 0}, {Span::Daily, 7}}});
  };
  EXPECT_TRUE(report("r1", 40, 10));
  EXPECT_FALSE(report("r1", 400, 11));  // a retry of r1 with another value changes nothing
  // True says the request id was new, not that the best improved: 20 is below the 40 already held.
  EXPECT_TRUE(report("r2", 20, 12));
  EXPECT_TRUE(report("r3", 80, 13));
  std::vector<Store::Score> all;
  store.EachScore("board", Span::AllTime, 0, [&](const Store::Score& s) { all.push_back(s); });
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].Value, 80);
  // The time belongs to the report that set the best, here r3 at 13.
  EXPECT_EQ(all[0].SubmittedAt, 13);
  int daily = 0;
  store.EachScore("board", Span::Daily, 8, [&](const Store::Score&) { ++daily; });
  EXPECT_EQ(daily, 0);  // another period holds nothing
}

TEST_P(StoreTest, AchievementProgressNeverGoesDownAndKeepsItsFirstUnlock) {
  auto opened = Open();
  Store& store = *opened;
  int64_t a = store.CreateAccount("device-a", "h", 1).Id;
  // The returned value is the stored state after the report, not the reported one: 30 after 60
  // still gives 60.
  EXPECT_EQ(store.ReportProgress(a, "x", 60, "p1", 5).Progress, 60);
  EXPECT_EQ(store.ReportProgress(a, "x", 30, "p2", 6).Progress, 60);
  auto unlocked = store.ReportProgress(a, "x", 100, "p3", 7);
  EXPECT_EQ(unlocked.UnlockedAt, 7);
  // A new request id, p4, keeps this from passing merely as a retry of p3; the unlock time must
  // stay 7 rather than move to 9.
  EXPECT_EQ(store.ReportProgress(a, "x", 100, "p4", 9).UnlockedAt, 7);
}

TEST_P(StoreTest, SlotsKeepThreeVersionsAndRefuseAStaleExpectedVersion) {
  auto opened = Open();
  Store& store = *opened;
  int64_t a = store.CreateAccount("device-a", "h", 1).Id;
  for (int v = 0; v < 5; ++v) {
    // The third argument is the version the writer believes is current, 0 for a slot not yet
    // written. Version n therefore holds the character n-1, and keeping 3 of the five leaves
    // versions 5, 4 and 3.
    auto meta = store.PutSlot(a, "CWSave", v, {{uint8_t('0' + v)}, v * 100, "d", v}, 3);
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->Version, v + 1);
  }
  // The slot is at version 5, so a writer that expects 3 is refused and adds no version.
  EXPECT_FALSE(store.PutSlot(a, "CWSave", 3, {{'x'}, 1, "", 9}, 3));
  auto versions = store.SlotVersions(a, "CWSave");
  ASSERT_EQ(versions.size(), 3u);
  EXPECT_EQ(versions.front().Version, 5);
  EXPECT_EQ(versions.back().Version, 3);
  // Without a version the newest is read: version 5, written when v was 4.
  EXPECT_EQ(*store.SlotData(a, "CWSave", std::nullopt), std::vector<uint8_t>{'4'});
  EXPECT_EQ(*store.SlotData(a, "CWSave", 3), std::vector<uint8_t>{'2'});
  // Version 1 was pushed out by the later writes, and asking for it gives no value instead of the
  // nearest one kept.
  EXPECT_FALSE(store.SlotData(a, "CWSave", 1));
}

TEST_P(StoreTest, AKeptAnswerIsFoundUntilItExpiresAndASlotKeepsOneOnlyWhenItLands) {
  auto opened = Open();
  Store& store = *opened;
  int64_t a = store.CreateAccount("device-a", "h", 1).Id;
  int64_t b = store.CreateAccount("device-b", "h", 1).Id;
  store.KeepAnswer({a, "k1", "f1", 200, "[]", "first", 100});
  store.KeepAnswer({a, "k1", "f2", 201, "[]", "second", 200});  // the first stays
  // The expiry counts as still valid: an answer kept until 100 is found at 100 and gone at 101.
  auto kept = store.FindAnswer(a, "k1", 100);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->Fingerprint, "f1");
  EXPECT_EQ(kept->Status, 200);
  EXPECT_EQ(kept->Body, "first");
  // Keys belong to an account, so the same k1 finds nothing for b.
  EXPECT_FALSE(store.FindAnswer(b, "k1", 100));
  EXPECT_FALSE(store.FindAnswer(a, "k1", 101));  // expired

  Store::SlotWrite write{{'1'}, 1, "", 5};
  // The answer travels inside the slot write, so the store can keep both or neither.
  write.Answer = Store::KeptAnswer{a, "slot", "f", 201, "[]", "landed", 1000};
  ASSERT_TRUE(store.PutSlot(a, "CWSave", 0, write, 3));
  EXPECT_EQ(store.FindAnswer(a, "slot", 5)->Body, "landed");
  write.Answer = Store::KeptAnswer{a, "stale", "f", 200, "[]", "never", 1000};
  // The slot is at version 1 after the first write, so expecting 0 fails, and the answer carried
  // along must not be kept.
  EXPECT_FALSE(store.PutSlot(a, "CWSave", 0, write, 3));
  EXPECT_FALSE(store.FindAnswer(a, "stale", 5));

  store.DropExpiredTokens(1001);
  // Asks at time 0, when an expiry of 1000 would still count as valid. A miss therefore shows that
  // DropExpiredTokens deleted the answer, not that the lookup filtered it out.
  EXPECT_FALSE(store.FindAnswer(a, "slot", 0));
}

TEST_P(StoreTest, ValuesWithSqlInThemAreStoredAsText) {
  auto opened = Open();
  Store& store = *opened;
  const std::string evil = "x'); DROP TABLE accounts; --";
  int64_t a = store.CreateAccount(evil, evil, 1).Id;
  ASSERT_TRUE(store.PutSlot(a, evil, 0, {{'1'}, 1, evil, 1}, 3));
  EXPECT_EQ(store.FindDevice(evil)->SecretHash, evil);
  EXPECT_EQ(store.FindSlot(a, evil)->Description, evil);
  // The next id follows directly on the first, which shows that the accounts table and its
  // numbering survived the quoted text.
  EXPECT_EQ(store.CreateAccount("second", "h", 2).Id, a + 1);
}

TEST_P(StoreTest, LinkCodesWorkOnceAndNotAfterTheyExpire) {
  auto opened = Open();
  Store& store = *opened;
  int64_t a = store.CreateAccount("device-a", "h", 1).Id;
  store.PutLinkCode("code1", a, 100);
  store.PutLinkCode("code2", a, 100);
  EXPECT_EQ(store.TakeLinkCode("code1", 50), a);
  EXPECT_EQ(store.TakeLinkCode("code1", 50), std::nullopt);
  // code2 was never taken, so only its expiry at 100 can refuse it at 101.
  EXPECT_EQ(store.TakeLinkCode("code2", 101), std::nullopt);
}

}  // namespace

TEST_P(StoreTest, RunsQueueInOrderKeepTheirRecordAndCountARequestIdOnce) {
  auto opened = Open();
  Store& store = *opened;
  int64_t a = store.CreateAccount("device-a", "h", 1).Id;
  int64_t b = store.CreateAccount("device-b", "h", 1).Id;
  // The length is given because the third byte is zero: without it the string would end after two
  // bytes. Four escaped bytes and the six letters make 10, so a store that cuts or re-encodes
  // binary data is caught.
  const std::string bytes("\x78\x9c\x00\xffrecord", 10);
  auto run = [&](int64_t account, const std::string& id, int64_t score, int64_t at) {
    Store::Run r;
    r.AccountId = account;
    r.Board = "board";
    r.RequestId = id;
    r.Score = score;
    r.Record = bytes + id;
    r.SubmittedAt = at;
    return r;
  };
  bool fresh = false;
  const int64_t first = store.AddRun(run(a, "r1", 40, 10), fresh);
  EXPECT_TRUE(fresh);
  // The retry gets the id of the run already stored and sets fresh to false; its score of 400 is
  // dropped, as the 40 read back below shows.
  EXPECT_EQ(store.AddRun(run(a, "r1", 400, 11), fresh), first);  // a retry changes nothing
  EXPECT_FALSE(fresh);
  // Request ids are unique per account, so r1 from b is a new run.
  const int64_t second = store.AddRun(run(b, "r1", 80, 12), fresh);  // another account's r1
  EXPECT_TRUE(fresh);
  EXPECT_NE(second, first);

  auto next = store.NextQueuedRun();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->Id, first);
  EXPECT_EQ(next->Score, 40);
  EXPECT_EQ(next->Record, bytes + "r1");
  store.FinishRun(first, Store::RunState::Refused, "the replay reached 36, not 40", 20);
  // Finishing a run, whether refused or verified, takes it off the queue and lets the next oldest
  // come up.
  EXPECT_EQ(store.NextQueuedRun()->Id, second);
  store.FinishRun(second, Store::RunState::Verified, "", 21);
  EXPECT_FALSE(store.NextQueuedRun());

  auto refused = store.FindRun(first, false);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->State, Store::RunState::Refused);
  EXPECT_EQ(refused->Reason, "the replay reached 36, not 40");
  EXPECT_EQ(refused->DoneAt, 20);
  // The false passed to FindRun leaves the record bytes out; the lookup with true below returns
  // them, even for a finished run.
  EXPECT_TRUE(refused->Record.empty());
  EXPECT_EQ(store.FindRun(second, true)->Record, bytes + "r1");
  EXPECT_FALSE(store.FindRun(second + 100, false));
  store.AddRun(run(a, "r2", 44, 30), fresh);
  // The latest run counts even while it is still queued; r1 already has its outcome.
  EXPECT_EQ(store.LatestRun(a, "board")->RequestId, "r2");
  EXPECT_FALSE(store.LatestRun(a, "other"));

  // A score ranked from a run names it.
  EXPECT_TRUE(store.ReportScore({b, "board", "run-2", 80, 21, {{Span::AllTime, 0}}, second}));
  std::vector<Store::Score> all;
  store.EachScore("board", Span::AllTime, 0, [&](const Store::Score& s) { all.push_back(s); });
  // Three runs were added on this board but one score exists, so AddRun ranks nothing by itself;
  // ranking takes a ReportScore call.
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].RunId, second);
}
