// Many threads on one store and one Api at once, on each store: reads that run while writes
// commit see one moment whole (the old state or the new, never a mix) and every write already
// acknowledged; nothing is lost when all threads write. Bounded by counts, not by time.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "ServerTestSupport.h"
#include "StoreUrl.h"

namespace {

using nlohmann::json;
using servertest::ApiHarness;

const std::string kScores = std::string("/v1/leaderboards/") + servertest::kBoard + "/scores";
const std::string kProgress =
    std::string("/v1/achievements/") + servertest::kAchievement + "/progress";

class ConcurrencyTest : public servertest::BackendTest {};
SERVER_BACKENDS(ConcurrencyTest);

/// Runs `body(i)` on `count` threads at once and waits for all.
template <class Body>
void OnThreads(int count, Body body) {
  // Each thread gets its own copy of `body`, but what a lambda captured by reference is shared. An
  // exception that leaves `body` ends the whole process, as with any std::thread.
  std::vector<std::thread> threads;
  for (int i = 0; i < count; ++i) threads.emplace_back(body, i);
  for (auto& t : threads) t.join();
}

/// A failure message when `entries` are not ranked from `first` on in order, best first.
std::string OutOfOrder(const json& entries, int64_t first) {
  // Tied scores are in order, but ranks must still go up by one: from 4 on, three entries are 4,
  // 5, 6. No entries count as in order, so a caller that needs some checks for that itself.
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i]["rank"] != first + static_cast<int64_t>(i))
      return "not ranked on from " + std::to_string(first) + ": " + entries.dump();
    if (i > 0 && entries[i]["score"] > entries[i - 1]["score"])
      return "not best first: " + entries.dump();
  }
  return "";
}

TEST_P(ConcurrencyTest, RankReadsWhileScoresCommitAgreeWithThemselvesAndSeeAcknowledgedScores) {
  ApiHarness api(NewBackend());
  constexpr int kPlayers = 6, kReaders = 3, kRounds = 25;
  std::vector<std::string> tokens;
  for (int i = 0; i < kPlayers + kReaders; ++i)
    tokens.push_back(api.SignIn("device-r" + std::to_string(1000 + i))["access_token"]);
  // Players still at work. Readers go on until it reaches zero.
  std::atomic<int> playing{kPlayers};
  // One string for each thread, written by that thread alone and read after the join, so no lock
  // is needed. Only the first fault is kept, since later ones often follow from it.
  std::vector<std::string> faults(kPlayers + kReaders);
  OnThreads(kPlayers + kReaders, [&](int t) {
    const std::string& token = tokens[static_cast<size_t>(t)];
    std::string& fault = faults[static_cast<size_t>(t)];
    auto fail = [&](const std::string& why) {
      if (fault.empty()) fault = why;
    };
    if (t < kPlayers) {
      // A player: each round a better score, then its own rank twice; every write overtakes
      // others, so the order moves under the reads of all threads.
      for (int round = 1; round <= kRounds && fault.empty(); ++round) {
        // With six players, t * 5 % 6 gives 0, 5, 4, 3, 2, 1, so no two scores tie. Round 1 spans
        // 24 to 44 and round 2 starts at 48, so a player's new score passes everyone still in an
        // earlier round.
        const int64_t score = 4 * (round * kPlayers + (t * 5) % kPlayers);
        json s{{"score", score}, {"request_id", "r" + std::to_string(round)}};
        HttpResponse submit = api.Call("POST", kScores, token, s.dump());
        if (submit.Status != 200) fail("submit: " + submit.Body);
        json me = api.Json(api.Call("GET", kScores + "/me", token));
        // No other thread reports for this player, so its best cannot be below what was just
        // accepted. An error reply has no score and reads as -1, which is caught here too.
        if (me.value("score", int64_t{-1}) < score)
          fail("an acknowledged score unseen: " + me.dump());
        json around = api.Json(api.Call("GET", kScores + "/around-me?limit=2", token));
        const json& entries = around["entries"];
        if (entries.empty()) {
          fail("around-me empty: " + around.dump());
          continue;
        }
        // The window may start at any rank, so its first row sets where counting begins.
        if (std::string why = OutOfOrder(entries, entries[0]["rank"]); !why.empty()) fail(why);
        int mine = 0;
        for (const json& e : entries) {
          if (!e["me"]) continue;
          ++mine;
          // The rank answered and the row marked as the player's are of one moment.
          if (e["rank"] != around["rank"])
            fail("around-me's rank is not its row's: " + around.dump());
          if (e["score"] < score) fail("around-me lost a score: " + around.dump());
        }
        if (mine != 1) fail("around-me shows the player " + std::to_string(mine) + " times");
      }
      // Reached after a fault as well, because the loop above ends on one. Without it the readers
      // would wait for this player forever.
      --playing;
    } else {
      // A reader: the top page is ranked from 1 in order, whatever commits meanwhile.
      api.Call("POST", kScores, token, R"({"score":4,"request_id":"once"})");
      // The test comes last so that a reader looks at least once, even if the players have already
      // finished.
      do {
        json page = api.Json(api.Call("GET", kScores + "?limit=4", token));
        if (std::string why = OutOfOrder(page["entries"], 1); !why.empty()) fail(why);
      } while (playing > 0 && fault.empty());
    }
  });
  for (int t = 0; t < kPlayers + kReaders; ++t) EXPECT_EQ(faults[static_cast<size_t>(t)], "") << t;
  json top = api.Json(api.Call("GET", kScores + "?limit=20", tokens[0]));
  // The readers are on the board too, each with the single score of 4 it sent first: six players
  // and three readers make nine rows.
  ASSERT_EQ(top["entries"].size(), static_cast<size_t>(kPlayers + kReaders));
  // 4 * (25 * 6 + 5) = 620, the highest score of the last round.
  EXPECT_EQ(top["entries"][0]["score"], 4 * (kRounds * kPlayers + kPlayers - 1));
}

TEST_P(ConcurrencyTest, ReadsDuringCommitsSeeWholeVersionsAndEveryAcknowledgedWrite) {
  std::unique_ptr<Store> opened = StoreUrl::Open(NewStoreUrl(), PostgresStore::Settings{});
  Store& store = *opened;
  const int64_t account = store.CreateAccount("device-w", "h", 1).Id;
  constexpr int kVersions = 60, kReaders = 4;
  // Version v's bytes: its length and its letter both say v.
  auto bytesOf = [](int64_t v) {
    // Version 27 is 527 bytes of 'b'. The letters repeat after 26 versions but the lengths do not,
    // so a reader gets the version back from the size and then checks the bytes against it.
    return std::vector<uint8_t>(static_cast<size_t>(500 + v), static_cast<uint8_t>('a' + v % 26));
  };
  // Set only after both the token and the slot of a version are written, so a reader that sees v
  // here may demand both.
  std::atomic<int64_t> acknowledged{0};
  std::atomic<bool> written{false};
  std::vector<std::string> faults(kReaders + 1);
  OnThreads(kReaders + 1, [&](int t) {
    std::string& fault = faults[static_cast<size_t>(t)];
    auto fail = [&](const std::string& why) {
      if (fault.empty()) fault = why;
    };
    try {
      if (t == kReaders) {
        for (int64_t v = 1; v <= kVersions && fault.empty(); ++v) {
          store.PutToken(
              {"token-" + std::to_string(v), Store::TokenKind::Access, account, "f", 1000, false});
          // There is a single writer, so v - 1 is the version stored at this point, 0 before the
          // first. A refusal is therefore a fault and not a lost race.
          if (!store.PutSlot(account, "CWSave", v - 1, {bytesOf(v), v, "v", v}, 3)) fail("lost");
          acknowledged = v;
        }
        written = true;
        return;
      }
      // Until one whole pass after the last write.
      for (int64_t seen = 0; fault.empty();) {
        // Read before anything else in the pass. If the writer had finished by now, all the reads
        // below come after its last write and this pass can be the final one.
        const bool last = written;
        // Has to be loaded before the store is read. Loaded afterwards, it could name a version
        // committed after those reads and report a fault that is none.
        const int64_t acked = acknowledged;
        if (acked > 0 && !store.FindToken("token-" + std::to_string(acked))) {
          fail("an acknowledged token unseen: " + std::to_string(acked));
        }
        auto meta = store.FindSlot(account, "CWSave");
        auto data = store.SlotData(account, "CWSave", std::nullopt);
        // Nothing was promised yet, so a missing slot is fine. If the writer ended without storing
        // a version, leave instead of going round forever.
        if (acked == 0 && !meta) {
          if (last) break;
          continue;
        }
        if (!meta || !data) {
          fail("an acknowledged slot unseen");
          break;
        }
        const auto v = static_cast<int64_t>(data->size()) - 500;
        if (*data != bytesOf(v)) fail("the bytes of two versions mixed");
        // Metadata and bytes come from two reads, and a commit may fall between them. Each is held
        // against what was acknowledged, not against the other.
        if (meta->Version < acked || v < acked) fail("an acknowledged version unseen");
        if (v < seen || meta->Version < seen) fail("a read went back in time");
        // The writer gives version v a played time of v, so the two differ only if one read mixed
        // two versions.
        if (meta->PlayedTimeMs != meta->Version) fail("metadata of two versions mixed");
        auto versions = store.SlotVersions(account, "CWSave");
        for (size_t i = 1; i < versions.size(); ++i) {
          // Newest first without a hole, for example 7, 6, 5, even while the oldest is being
          // dropped.
          if (versions[i].Version != versions[i - 1].Version - 1) fail("kept versions have a gap");
        }
        if (versions.empty() || versions.size() > 3) fail("not the three newest versions kept");
        seen = std::max(v, meta->Version);
        if (last) break;
      }
    } catch (const std::exception& e) {
      fail(e.what());
    }
    // An exception skips the assignment in the writer's branch; without this one the readers would
    // never see the end.
    if (t == kReaders) written = true;
  });
  for (int t = 0; t <= kReaders; ++t) EXPECT_EQ(faults[static_cast<size_t>(t)], "") << t;
  EXPECT_EQ(store.FindSlot(account, "CWSave")->Version, kVersions);
}

TEST_P(ConcurrencyTest, ManyThreadsSigningInAndWritingAtOnceLoseNothing) {
  ApiHarness api(NewBackend());
  constexpr int kThreads = 8, kRounds = 12;
  std::vector<std::string> faults(kThreads);
  std::vector<int64_t> accounts(kThreads);
  OnThreads(kThreads, [&](int t) {
    std::string& fault = faults[static_cast<size_t>(t)];
    // Gives back the body only when the status is the expected one, and a null json otherwise,
    // with the first fault noted.
    auto expect = [&](const HttpResponse& r, int status, const char* what) {
      if (r.Status != status && fault.empty()) fault = std::string(what) + ": " + r.Body;
      return r.Status == status ? json::parse(r.Body) : json();
    };
    const std::string device = "device-h" + std::to_string(1000 + t);
    json signIn = api.SignIn(device);
    accounts[static_cast<size_t>(t)] = signIn["account_id"];
    std::string token = signIn["access_token"], refresh = signIn["refresh_token"];
    std::string etag;
    for (int round = 1; round <= kRounds && fault.empty(); ++round) {
      // A refresh rotates both tokens; the old access token stays good until it expires.
      json pair =
          expect(api.Call("POST", "/v1/auth/refresh", "", json{{"refresh_token", refresh}}.dump()),
                 200, "refresh");
      // The fault is already recorded, and a null json has no tokens to go on with.
      if (pair.is_null()) break;
      token = pair["access_token"];
      refresh = pair["refresh_token"];
      const std::string id = "h" + std::to_string(round);
      expect(api.Call("POST", kProgress, token,
                      json{{"value", round * 5 + t}, {"request_id", id}}.dump()),
             200, "progress");
      expect(
          api.Call("POST", kScores, token, json{{"score", 4 * round}, {"request_id", id}}.dump()),
          200, "score");
      std::map<std::string, std::string> headers{{"x-played-time-ms", std::to_string(round)}};
      // Round 1 has no ETag yet and creates the slot, hence 201. Each later round sends the ETag
      // of the one before and gets 200.
      if (!etag.empty()) headers["if-match"] = etag;
      HttpResponse put = api.Call("PUT", "/v1/slots/CWSave/data", token, id, headers);
      expect(put, round == 1 ? 201 : 200, "slot");
      for (const auto& [name, value] : put.Headers) {
        if (name == "ETag") etag = value;
      }
      // Signing in again from the same device is the same account.
      if (round % 4 == 0 && api.SignIn(device)["account_id"] != signIn["account_id"])
        fault = "a second sign-in made another account";
    }
  });
  for (int t = 0; t < kThreads; ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ(faults[static_cast<size_t>(t)], "");
    // Looks in the store itself, past the API, once all threads are done.
    Store& store = api.GetStore();
    const int64_t account = accounts[static_cast<size_t>(t)];
    // Exactly once: no two devices were given the same account.
    EXPECT_EQ(std::count(accounts.begin(), accounts.end(), account), 1);
    // One version for each of the 12 rounds, so no write was lost or stored twice.
    EXPECT_EQ(store.FindSlot(account, "CWSave")->Version, kRounds);
    EXPECT_EQ(*store.SlotData(account, "CWSave", std::nullopt),
              std::vector<uint8_t>({'h', '1', '2'}));
    auto achievements = store.Achievements(account);
    ASSERT_EQ(achievements.size(), 1u);
    // Progress rises by 5 a round, so the last report is the highest: thread 7 ends at 12 * 5 + 7
    // = 67.
    EXPECT_EQ(achievements[0].Progress, kRounds * 5 + t);
  }
}

}  // namespace
