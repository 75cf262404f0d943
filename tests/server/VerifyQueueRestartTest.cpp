// The verifier's queue across a stop of the server: runs queued or being played when it stops
// (SIGTERM, or SIGKILL as a crash) are each played to their outcome after a restart on the same
// store, and each verified run is ranked once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "Base64.h"
#include "LoopbackHttp.h"
#include "RunVerifier.h"
#include "ServerProcess.h"
#include "ServerTestSupport.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using servertest::Send;
using servertest::ServerProcess;

// The bot's Extreme battle as the game records it, played once for the whole test process.
const std::string& BotRecord() {
  static const std::string record = [] {
    const fs::path dir = servertest::ServiceDir("botrun");
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string cmd = std::string("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ") +
                            ROADGUNNER_EXE +
                            " --headless --autoplay --battle 3:1 --battles 1 --seed 1 --data-dir " +
                            (dir / "data").string() + " > " + (dir / "log").string() + " 2>&1";
    std::string bytes;
    if (std::system(cmd.c_str()) == 0 && fs::exists(dir / "data" / "runs")) {
      for (const auto& e : fs::directory_iterator(dir / "data" / "runs")) {
        std::ifstream in(e.path(), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
      }
    }
    fs::remove_all(dir);
    return bytes;
  }();
  return record;
}

// Waits up to `seconds` for `done`.
template <class F>
bool Until(F done, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// The server's child playing a run, once it runs the game's own verify mode; 0 for none.
pid_t VerifyChild(pid_t server) {
  for (const auto& e : fs::directory_iterator("/proc")) {
    std::ifstream stat(e.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state;
    pid_t parent = 0;
    rest >> state >> parent;
    if (parent != server) continue;
    std::ifstream cmd(e.path() / "cmdline");
    std::string args((std::istreambuf_iterator<char>(cmd)), {});
    if (args.find("--verify") != std::string::npos) return std::stoi(e.path().filename());
  }
  return 0;
}

// For each run, its lines in the server's log after "verifier: run N ".
std::map<int, std::vector<std::string>> VerifierLines(const std::string& log) {
  std::map<int, std::vector<std::string>> lines;
  static const std::regex line("verifier: run ([0-9]+) ([^\n]*)");
  for (std::sregex_iterator m(log.begin(), log.end(), line), end; m != end; ++m)
    lines[std::stoi((*m)[1])].push_back((*m)[2]);
  return lines;
}

// How many runs the log shows as verified at last.
int Verified(const std::string& log) {
  int verified = 0;
  for (const auto& [id, lines] : VerifierLines(log)) verified += lines.back() == "verified";
  return verified;
}

class VerifyQueueRestartTest : public servertest::BackendTest {
 protected:
  // The store's first value of `sql`, the server stopped.
  std::string Value(const std::string& sql) {
    if (OnPostgres()) return servertest::SharedPostgres().Sql(database_, sql);
    sqlite3* db = nullptr;
    std::string value;
    if (sqlite3_open_v2(sqlitePath_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* s = nullptr;
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK &&
          sqlite3_step(s) == SQLITE_ROW) {
        value = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
      }
      sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return value;
  }
  std::vector<std::string> StoreArgs() {
    if (OnPostgres()) {
      if (database_.empty()) database_ = servertest::SharedPostgres().NewDatabase();
      return {"--store", servertest::SharedPostgres().Url(database_)};
    }
    sqlitePath_ = (servertest::TestDir() / "games.db").string();
    return {"--store", "sqlite:" + sqlitePath_};
  }

  std::string database_;
  std::string sqlitePath_;
};

TEST_P(VerifyQueueRestartTest, RunsQueuedOrBeingPlayedAtAStopArePlayedOnceAfterARestart) {
  const std::string& record = BotRecord();
  ASSERT_FALSE(record.empty()) << "the bot's battle left no run record";
  const std::vector<std::string> verifier{
      "--verifier",     RunVerifier::VersionOf(record) + "=" + ROADGUNNER_EXE,
      "--rate-address", "0",
      "--rate-account", "0",
      "--rate-sign-in", "0"};
  const fs::path dir = servertest::TestDir();
  const std::vector<std::string> store = StoreArgs();
  const std::string scores = std::string("/v1/leaderboards/") + servertest::kBoard + "/scores";
  constexpr int kRuns = 3;

  // Each way the server can stop: a clean stop, then a crash; runs are queued before each.
  int submitted = 0;
  for (const int signal : {SIGTERM, SIGKILL}) {
    SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGKILL");
    auto server = std::make_unique<ServerProcess>(dir / "server", verifier, store);
    for (int i = 0; i < kRuns; ++i, ++submitted) {
      json in{{"device_id", "device-restart" + std::to_string(submitted)},
              {"device_secret", std::string(44, 'r')}};
      const auto signIn = Send(server->Port(), "POST", "/v1/auth/device", "", in.dump());
      ASSERT_EQ(signIn.Status, 200) << signIn.Body;
      const std::string token = json::parse(signIn.Body)["access_token"];
      json score{{"score", 0}, {"request_id", "restart"}, {"run", Base64::Encode(record)}};
      const auto sent = Send(server->Port(), "POST", scores, token, score.dump());
      ASSERT_EQ(sent.Status, 200) << sent.Body;
    }
    // Stopped while the game plays the first of them: the rest are still queued.
    pid_t child = 0;
    ASSERT_TRUE(Until([&] { return (child = VerifyChild(server->Pid())) != 0; }, 30))
        << server->Log();
    if (signal == SIGTERM) {
      EXPECT_EQ(server->Stop(), 0);
    } else {
      server->Kill();
    }
    // The replay does not outlive its server.
    EXPECT_TRUE(Until([&] { return kill(child, 0) != 0; }, 5)) << "pid " << child;
    EXPECT_LT(Verified(server->Log()), submitted) << "nothing was left to play: " << server->Log();
  }

  // Started again on the same store: every run is played to its outcome.
  ServerProcess again(dir / "server", verifier, store);
  ASSERT_TRUE(Until([&] { return Verified(again.Log()) == submitted; }, 90)) << again.Log();
  EXPECT_EQ(again.Stop(), 0);

  // Each run was judged once; the two plays the stops cut short were played again (the same run
  // when the second server took up the first one's), none other twice.
  const auto lines = VerifierLines(again.Log());
  ASSERT_EQ(static_cast<int>(lines.size()), submitted) << again.Log();
  int plays = 0;
  for (const auto& [id, seen] : lines) {
    SCOPED_TRACE("run " + std::to_string(id));
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "verified"), 1);
    plays += static_cast<int>(std::count(seen.begin(), seen.end(), "playing"));
  }
  EXPECT_EQ(plays, submitted + 2) << again.Log();
  EXPECT_NE(again.Log().find("left queued: the server is stopping"), std::string::npos);
  // The store agrees: all verified, each ranked from one report of its own.
  const std::string n = std::to_string(submitted);
  EXPECT_EQ(Value("SELECT count(*) FROM runs WHERE state = 1"), n);
  EXPECT_EQ(Value("SELECT count(*) FROM score_reports WHERE request_id LIKE 'run-%'"), n);
  EXPECT_EQ(Value("SELECT count(DISTINCT request_id) FROM score_reports"), n);
  EXPECT_EQ(Value("SELECT count(*) FROM best_scores WHERE span = 0 AND run_id > 0"), n);
}

SERVER_BACKENDS(VerifyQueueRestartTest);

}  // namespace
