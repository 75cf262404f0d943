// Several server processes on one PostgreSQL and one Redis, and the faults they must survive:
// an instance killed in a slot commit, PostgreSQL restarted under load, Redis flushed.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "LoopbackHttp.h"
#include "RedisServer.h"
#include "ServerProcess.h"
#include "ServerTestSupport.h"

namespace {

using nlohmann::json;
using servertest::Answer;
using servertest::PostgresServer;
using servertest::RedisServer;
using servertest::Send;
using servertest::ServerProcess;
using servertest::TestDir;
using namespace std::chrono_literals;

const std::string kScores = std::string("/v1/leaderboards/") + servertest::kBoard + "/scores";

json SignIn(int port, const std::string& device) {
  json body{{"device_id", device}, {"device_secret", std::string(44, 'm') + device}};
  Answer a = Send(port, "POST", "/v1/auth/device", "", body.dump());
  EXPECT_EQ(a.Status, 200) << a.Body;
  return json::parse(a.Body);
}

class MultiInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PostgresServer::Available()) GTEST_SKIP() << PostgresServer::kMissing;
    if (!RedisServer::Available()) GTEST_SKIP() << RedisServer::kMissing;
  }
  struct Instances {
    std::unique_ptr<ServerProcess> One, Two;
  };
  /// Two server processes on the given PostgreSQL database, their ranks in the shared Redis under
  /// a prefix of their own, their limits off.
  Instances TwoInstances(const std::string& store) {
    const std::string prefix = servertest::NewRankPrefix();
    const std::string redis = servertest::SharedRedis().Url();
    const auto instance = [&](const char* name) {
      return std::make_unique<ServerProcess>(
          TestDir() / name,
          std::vector<std::string>{"--rate-address", "0", "--rate-account", "0", "--rate-sign-in",
                                   "0"},
          std::vector<std::string>{"--store", store, "--rank", redis, "--rank-prefix", prefix});
    };
    return {instance("one"), instance("two")};
  }
};

TEST_F(MultiInstanceTest, AWriteThroughOneInstanceIsReadThroughTheOtherAtOnce) {
  auto& pg = servertest::SharedPostgres();
  std::string store = pg.Url(pg.NewDatabase());
  auto [one, two] = TwoInstances(store);

  // Signed in on one, the slot read on two; the token is the store's, not the instance's.
  json player = SignIn(one->Port(), "device-multi0");
  std::string token = player["access_token"];
  ASSERT_EQ(Send(one->Port(), "PUT", "/v1/slots/CWSave/data", token, "written on one",
                 "X-Played-Time-Ms: 100\r\n")
                .Status,
            201);
  Answer read = Send(two->Port(), "GET", "/v1/slots/CWSave/data", token);
  EXPECT_EQ(read.Status, 200);
  EXPECT_EQ(read.Body, "written on one");

  // Scores through both, ties among them: one leaderboard, the same exact ranks from either.
  std::vector<std::string> tokens;
  std::vector<int> ports{one->Port(), two->Port()};
  for (int i = 0; i < 16; ++i) {
    tokens.push_back(
        SignIn(ports[i % 2], "device-multi" + std::to_string(100 + i))["access_token"]);
    json s{{"score", (i % 5) * 8}, {"request_id", "m" + std::to_string(i)}};
    ASSERT_EQ(Send(ports[i % 2], "POST", kScores, tokens.back(), s.dump()).Status, 200);
  }
  std::string pageOne = Send(one->Port(), "GET", kScores + "?limit=100", tokens[0]).Body;
  std::string pageTwo = Send(two->Port(), "GET", kScores + "?limit=100", tokens[0]).Body;
  EXPECT_EQ(pageOne, pageTwo);
  json entries = json::parse(pageOne)["entries"];
  ASSERT_EQ(entries.size(), 16u);
  // The same order PostgreSQL gives: best, then newest, then account.
  std::string order = pg.Sql(
      store.substr(store.find("///") + 3, store.find('?') - store.find("///") - 3),
      "SELECT string_agg('Player ' || account_id, ',' ORDER BY score DESC, submitted_at DESC, "
      "account_id) FROM best_scores WHERE span = 0");
  std::string fromApi;
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i]["rank"], i + 1);
    fromApi += (i ? "," : "") + entries[i]["display_name"].get<std::string>();
  }
  EXPECT_EQ(fromApi, order);
  for (size_t i = 0; i < tokens.size(); ++i) {
    json me1 = json::parse(Send(one->Port(), "GET", kScores + "/me", tokens[i]).Body);
    json me2 = json::parse(Send(two->Port(), "GET", kScores + "/me", tokens[i]).Body);
    EXPECT_EQ(me1["rank"], me2["rank"]) << i;
  }
}

TEST_F(MultiInstanceTest, AnInstanceKilledInASlotCommitLeavesTheOldOrTheNewSlotWhole) {
  auto& pg = servertest::SharedPostgres();
  std::string store = pg.Url(pg.NewDatabase());
  auto [one, two] = TwoInstances(store);
  std::string token = SignIn(two->Port(), "device-kill1")["access_token"];
  // Each write is 2 MiB of one byte, the byte told by its played time: a torn write shows.
  auto payload = [](int64_t played) { return std::string(2 << 20, char('a' + played % 26)); };
  ASSERT_EQ(Send(two->Port(), "PUT", "/v1/slots/CWSave/data", token, payload(1),
                 "X-Played-Time-Ms: 1\r\n")
                .Status,
            201);
  std::atomic<int64_t> sending{0};
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    for (int64_t played = 2; !stop; ++played) {
      std::string etag = "\"" + std::to_string(played - 1) + "\"";
      sending = played;
      Answer a = Send(one->Port(), "PUT", "/v1/slots/CWSave/data", token, payload(played),
                      "X-Played-Time-Ms: " + std::to_string(played) + "\r\nIf-Match: " + etag +
                          "\r\nIdempotency-Key: w" + std::to_string(played) + "\r\n");
      if (a.Status != 200) return;
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  one->Kill();
  stop = true;
  writer.join();

  Answer meta = Send(two->Port(), "GET", "/v1/slots/CWSave", token);
  ASSERT_EQ(meta.Status, 200) << meta.Body;
  json slot = json::parse(meta.Body);
  int64_t played = slot["played_time_ms"];
  EXPECT_GE(played, sending - 1);  // the last acknowledged write, or the one in flight
  EXPECT_LE(played, sending.load());
  EXPECT_EQ(slot["version"], played);
  Answer data = Send(two->Port(), "GET", "/v1/slots/CWSave/data", token);
  EXPECT_TRUE(data.Body == payload(played)) << "a torn slot of " << data.Body.size() << " bytes";

  // The client's retry of the write in flight, on the other instance, lands once, and is
  // answered as the write would have been whether or not that had committed.
  int64_t retried = sending;
  std::string etag = "\"" + std::to_string(retried - 1) + "\"";
  Answer retry = Send(two->Port(), "PUT", "/v1/slots/CWSave/data", token, payload(retried),
                      "X-Played-Time-Ms: " + std::to_string(retried) + "\r\nIf-Match: " + etag +
                          "\r\nIdempotency-Key: w" + std::to_string(retried) + "\r\n");
  json after = json::parse(Send(two->Port(), "GET", "/v1/slots/CWSave", token).Body);
  EXPECT_EQ(after["played_time_ms"], retried);
  EXPECT_EQ(after["version"], retried);  // not written twice
  EXPECT_EQ(retry.Status, 200) << retry.Body;
  EXPECT_EQ(json::parse(retry.Body)["version"], retried);
}

TEST_F(MultiInstanceTest, RateLimitsCountEveryInstanceTogetherAndEachOnItsOwnWithoutRedis) {
  auto& pg = servertest::SharedPostgres();
  std::string store = pg.Url(pg.NewDatabase());
  RedisServer redis(servertest::ServiceDir("rdl"));  // of this test's own, since it is killed
  std::string prefix = servertest::NewRankPrefix();
  auto limited = [&](const std::string& name) {
    return std::make_unique<ServerProcess>(
        TestDir() / name,
        std::vector<std::string>{"--rate-address", "0", "--rate-account", "6", "--rate-sign-in",
                                 "0"},
        std::vector<std::string>{"--store", store, "--rank", redis.Url(), "--rank-prefix", prefix});
  };
  auto one = limited("one");
  auto two = limited("two");
  std::vector<int> ports{one->Port(), two->Port()};
  auto minute = [] { return std::chrono::system_clock::now().time_since_epoch() / 1min; };
  const std::vector<int> sixThenRefused{200, 200, 200, 200, 200, 200, 429, 429};
  // The shared count is a minute's: a run that straddles two minutes is run again.
  std::vector<int> statuses;
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string token = SignIn(ports[0], "device-rate" + std::to_string(attempt))["access_token"];
    auto start = minute();
    statuses.clear();
    std::string retryAfter;
    for (int i = 0; i < 8; ++i) {
      Answer a = Send(ports[i % 2], "GET", "/v1/achievements", token);
      statuses.push_back(a.Status);
      if (a.Status == 429) retryAfter = a.Head.substr(a.Head.find("Retry-After: ") + 13, 2);
    }
    if (minute() != start) continue;
    EXPECT_GE(std::stoi(retryAfter), 1);
    EXPECT_LE(std::stoi(retryAfter), 60);
    break;
  }
  EXPECT_EQ(statuses, sixThenRefused);

  // Without Redis each instance counts on its own: six each.
  redis.Kill();
  std::string token = SignIn(ports[0], "device-rate9")["access_token"];
  for (int port : ports) {
    statuses.clear();
    for (int i = 0; i < 8; ++i)
      statuses.push_back(Send(port, "GET", "/v1/achievements", token).Status);
    EXPECT_EQ(statuses, sixThenRefused) << port;
  }
}

TEST_F(MultiInstanceTest, PostgresRestartedUnderLoadLosesNoAcknowledgedWrite) {
  PostgresServer pg(servertest::ServiceDir("pgl"));
  std::string db = pg.NewDatabase();
  std::string store = pg.Url(db);
  auto [one, two] = TwoInstances(store);
  std::vector<int> ports{one->Port(), two->Port()};
  constexpr int kPlayers = 6;
  std::vector<std::string> tokens;
  for (int i = 0; i < kPlayers; ++i) {
    tokens.push_back(SignIn(ports[i % 2], "device-load" + std::to_string(100 + i))["access_token"]);
  }
  std::atomic<bool> stop{false};
  std::atomic<int> unavailable{0}, failed{0};
  std::vector<std::vector<int>> acknowledged(kPlayers);
  std::vector<std::thread> players;
  for (int p = 0; p < kPlayers; ++p) {
    players.emplace_back([&, p] {
      for (int n = 0; !stop && n < 2000; ++n) {
        json s{{"score", 4 * n}, {"request_id", "q" + std::to_string(n)}};
        // A 503 is retried with the same request id, by either instance, until it is taken.
        for (int attempt = 0; attempt < 200; ++attempt) {
          Answer a = Send(ports[(p + attempt) % 2], "POST", kScores, tokens[p], s.dump());
          if (a.Status == 200) {
            acknowledged[p].push_back(n);
            break;
          }
          if (a.Status == 503) {
            ++unavailable;
            EXPECT_NE(a.Head.find("Retry-After: "), std::string::npos);
          } else {
            ++failed;
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  pg.Stop();
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  pg.Start();
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  stop = true;
  for (auto& t : players) t.join();

  EXPECT_GT(unavailable, 0);  // the gap was seen, and answered 503
  EXPECT_EQ(failed, 0);       // and nothing else went wrong
  size_t total = 0;
  for (int p = 0; p < kPlayers; ++p) {
    ASSERT_FALSE(acknowledged[p].empty());
    total += acknowledged[p].size();
    // Every acknowledged report is stored, once; the best is the last one taken.
    json me = json::parse(Send(ports[p % 2], "GET", kScores + "/me", tokens[p]).Body);
    EXPECT_EQ(me["score"], 4 * acknowledged[p].back()) << p;
  }
  EXPECT_EQ(pg.Sql(db, "SELECT count(*) FROM score_reports"), std::to_string(total));
  EXPECT_EQ(pg.Sql(db,
                   "SELECT count(*) - count(DISTINCT (account_id, request_id)) FROM "
                   "score_reports"),
            "0");
}

}  // namespace
