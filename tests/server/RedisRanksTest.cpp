// The rank index in Redis: the same order as the in-memory one, refilled from the store after a
// flush or a restart, and answering from memory while Redis is out.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

#include "MemoryRanks.h"
#include "RedisRanks.h"
#include "ServerTestSupport.h"

namespace {

using servertest::ApiHarness;
using servertest::RedisServer;

class RedisRanksTest : public servertest::BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    if (IsSkipped()) return;
    if (!RedisServer::Available()) GTEST_SKIP() << RedisServer::kMissing;
  }
  RedisRanks::Settings Settings() {
    RedisRanks::Settings s;
    s.Url = servertest::SharedRedis().Url();
    s.Prefix = servertest::NewRankPrefix();
    return s;
  }
};
SERVER_BACKENDS(RedisRanksTest);

const Ranks::Period kAll{"board", Span::AllTime, 0};

TEST_P(RedisRanksTest, PagesAndRanksMatchTheInMemoryOrderAmongTies) {
  auto store = StoreUrl::Open(NewStoreUrl(), PostgresStore::Settings{});
  std::vector<int64_t> accounts;
  for (int i = 0; i < 60; ++i) {
    accounts.push_back(store->CreateAccount("device-" + std::to_string(100 + i), "h", 1).Id);
  }
  // Filled from the store at first use, then kept by offers: both paths must agree.
  std::mt19937 random(7);
  for (int i = 0; i < 30; ++i) {
    int64_t at = 1000 + static_cast<int64_t>(random() % 3);  // many at the same millisecond
    store->ReportScore({accounts[i],
                        "board",
                        "r" + std::to_string(i),
                        static_cast<int64_t>(random() % 5) * 4,
                        at,
                        {{Span::AllTime, 0}}});
  }
  RedisRanks redis(*store, Settings());
  MemoryRanks memory(*store);
  redis.Prepare(kAll);
  memory.Prepare(kAll);
  for (int i = 0; i < 120; ++i) {
    Ranks::Entry e{static_cast<int64_t>(random() % 6) * 4,
                   2000 + static_cast<int64_t>(random() % 4), accounts[random() % accounts.size()]};
    EXPECT_EQ(redis.Offer(kAll, e), memory.Offer(kAll, e)) << i;
  }
  ASSERT_TRUE(redis.OnRedis());
  for (int64_t a : accounts) {
    EXPECT_EQ(redis.RankOf(kAll, a), memory.RankOf(kAll, a)) << a;
    auto re = redis.EntryOf(kAll, a), me = memory.EntryOf(kAll, a);
    ASSERT_EQ(re.has_value(), me.has_value());
    if (re) {
      EXPECT_EQ(std::tie(re->Score, re->SubmittedAt), std::tie(me->Score, me->SubmittedAt));
    }
  }
  auto same = [](const std::vector<Ranks::Entry>& a, const std::vector<Ranks::Entry>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i].Score != b[i].Score || a[i].SubmittedAt != b[i].SubmittedAt ||
          a[i].AccountId != b[i].AccountId)
        return false;
    }
    return true;
  };
  // Keyset pages from the top, and from cursors that are no longer anyone's entry.
  std::optional<Ranks::Entry> after;
  for (int page = 0; page < 20; ++page) {
    auto r = redis.Page(kAll, after, 7), m = memory.Page(kAll, after, 7);
    ASSERT_TRUE(same(r, m)) << "page " << page;
    if (m.empty()) break;
    after = m.back();
  }
  for (const Ranks::Entry& ghost : {Ranks::Entry{8, 2001, 999999}, Ranks::Entry{12, 0, 0}}) {
    EXPECT_TRUE(same(redis.Page(kAll, ghost, 10), memory.Page(kAll, ghost, 10)));
  }
  EXPECT_TRUE(same(redis.FromRank(kAll, 5, 9), memory.FromRank(kAll, 5, 9)));
  EXPECT_TRUE(same(redis.FromRank(kAll, 0, 3), memory.FromRank(kAll, 1, 3)));
}

TEST_P(RedisRanksTest, AFlushedOrLostRedisLosesNoRankAndIsRefilledWhenBack) {
  // A Redis of this test's own, since it is killed.
  RedisServer redisServer(servertest::ServiceDir("rdk"));
  auto store = StoreUrl::Open(NewStoreUrl(), PostgresStore::Settings{});
  RedisRanks::Settings settings = Settings();
  settings.Url = redisServer.Url();
  settings.RetrySeconds = 0;
  RedisRanks ranks(*store, settings);
  ApiHarness api(*store, ranks);
  std::vector<std::string> tokens;
  auto submit = [&](size_t who, int score, const std::string& id) {
    nlohmann::json body{{"score", score}, {"request_id", id}};
    return api.Call("POST", std::string("/v1/leaderboards/") + servertest::kBoard + "/scores",
                    tokens[who], body.dump());
  };
  auto rankOf = [&](size_t who) {
    auto r = api.Call("GET", std::string("/v1/leaderboards/") + servertest::kBoard + "/scores/me",
                      tokens[who]);
    return r.Status == 200 ? api.Json(r)["rank"].get<int>() : 0;
  };
  for (int i = 0; i < 4; ++i) {
    tokens.push_back(api.SignIn("device-k" + std::to_string(1000 + i))["access_token"]);
    ASSERT_EQ(submit(i, 40 * (i + 1), "a").Status, 200);
  }
  EXPECT_EQ(rankOf(3), 1);
  EXPECT_EQ(rankOf(0), 4);

  redisServer.Command("FLUSHALL");
  EXPECT_EQ(rankOf(0), 4);  // refilled from the store
  EXPECT_TRUE(ranks.OnRedis());

  redisServer.Kill();
  EXPECT_EQ(rankOf(0), 4);  // from memory
  EXPECT_FALSE(ranks.OnRedis());
  ASSERT_EQ(submit(0, 400, "b").Status, 200);  // submitted while Redis is out
  EXPECT_EQ(rankOf(0), 1);

  redisServer.Start();  // empty, as a restarted Redis without a dump is
  EXPECT_EQ(rankOf(0), 1);
  EXPECT_EQ(rankOf(3), 2);
  EXPECT_TRUE(ranks.OnRedis());
  std::string zset = "{" + settings.Prefix + ":" + servertest::kBoard + ":0:0}:z";
  EXPECT_EQ(redisServer.Command("ZCARD " + zset), "4");
}

// Two instances on one Redis: one ranks new scores while the other drops and fills the period
// again and again (each fill in several pipelined batches) and reads pages on a third thread.
// Whatever the interleaving, no submit is lost and the order ends as the store's.
TEST_P(RedisRanksTest, FillsRacingSubmitsAndDropsEndInTheStoresOrder) {
  auto store = StoreUrl::Open(NewStoreUrl(), PostgresStore::Settings{});
  constexpr int64_t kSeeded = 10000;
  store->SeedScores("board", kSeeded, servertest::kWednesdayNoon);
  RedisRanks::Settings settings = Settings();
  RedisRanks one(*store, settings);
  RedisRanks two(*store, settings);
  std::thread submitter([&] {
    for (int64_t i = 0; i < 300; ++i) {
      Ranks::Entry e{2'000'000 + i % 7, servertest::kWednesdayNoon + i, 1 + (i * 37) % kSeeded};
      store->ReportScore({e.AccountId,
                          "board",
                          "r" + std::to_string(i),
                          e.Score,
                          e.SubmittedAt,
                          {{Span::AllTime, 0}}});
      one.Offer(kAll, e);
    }
  });
  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done) EXPECT_LE(two.Page(kAll, std::nullopt, 10).size(), 10u);
  });
  for (int i = 0; i < 4; ++i) two.Rebuild(kAll);
  submitter.join();
  done = true;
  reader.join();
  ASSERT_TRUE(one.OnRedis() && two.OnRedis());

  MemoryRanks memory(*store);
  auto expected = memory.FromRank(kAll, 1, kSeeded + 1);
  ASSERT_EQ(expected.size(), static_cast<size_t>(kSeeded));
  for (Ranks* ranks : std::initializer_list<Ranks*>{&one, &two}) {
    auto held = ranks->FromRank(kAll, 1, kSeeded + 1);
    ASSERT_EQ(held.size(), expected.size());
    for (size_t i = 0; i < held.size(); ++i) {
      ASSERT_EQ(held[i].AccountId, expected[i].AccountId) << "rank " << i + 1;
      ASSERT_EQ(held[i].Score, expected[i].Score) << "rank " << i + 1;
    }
  }
}

TEST(RedisRanksUrlTest, MalformedAddressesAreNamed) {
  for (const char* bad : {"redis:/x", "http://h:1", "redis://h:99999", "unix://relative"}) {
    EXPECT_FALSE(RedisRanks::CheckUrl(bad).empty()) << bad;
  }
  for (const char* good :
       {"redis://127.0.0.1:6379", "redis://:pw@cache:6380/2", "unix:///run/r.sock"}) {
    EXPECT_TRUE(RedisRanks::CheckUrl(good).empty()) << good;
  }
  EXPECT_EQ(RedisRanks::CheckUrl("redis://:secret@h:99999").find("secret"), std::string::npos);
}

}  // namespace
