// The games service against a real games server on loopback: the answers still come on the frame
// loop, the screens load, slots resolve conflicts on the server, two data folders share an
// account through a link code, offline reports wait in the outbox, and a stale token is renewed.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "GamesService.h"
#include "HttpGamesBackend.h"
#include "SceneObject.h"
#include "TestEngine.h"
#include "Text.h"
#include "server/ServerProcess.h"

namespace fs = std::filesystem;

namespace {

using Status = GamesService::Status;
constexpr const char* kBoard = "Rg7aQm2XvL9tKp4WL1";
constexpr const char* kRookie = "Rg7aQm2XvL9tKp4WA1";

fs::path FreshDir(const std::string& name) {
  fs::path d = fs::path(::testing::TempDir()) / ("games-server-" + name);
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

// A data folder whose games service uses the server.
struct Phone {
  Phone(const fs::path& folder, int port) {
    GamesService::Settings s;
    s.Folder = folder;
    s.Url = "http://127.0.0.1:" + std::to_string(port);
    t.Game->SetGames(std::make_unique<GamesService>(*t.Game, s));
    Games().SetCatalog({{kRookie, "Rookie"}}, {{kBoard, "Extreme high scores"}});
    Games().Initialize(GamesService::ConfigurationBuilder().EnableSavedGames().Build());
    Games().Activate();
  }
  GamesService& Games() { return t.Game->GetGames(); }

  // Steps frames until `done` (at most 10 s of real time, since the answers cross a socket).
  template <class F>
  bool Until(F done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      t.Frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  bool SignIn() {
    std::optional<bool> answer;
    Games().Authenticate([&](bool ok) { answer = ok; });
    EXPECT_FALSE(answer) << "answered inside the call";
    return Until([&] { return answer.has_value(); }) && *answer;
  }
  // Open, read and commit as the cloud check does; the commit's answer.
  std::pair<Status, GamesService::SavedGame> Save(const std::string& data, int64_t playedMs,
                                                  std::function<void()> beforeCommit = {}) {
    std::optional<GamesService::SavedGame> opened;
    Games().OpenSavedGame("CWSave", GamesService::DataSource::CacheOrNetwork,
                          GamesService::ConflictPolicy::LongestPlaytime,
                          [&](Status s, const GamesService::SavedGame& g) {
                            EXPECT_EQ(s, Status::Success);
                            opened = g;
                          });
    EXPECT_TRUE(Until([&] { return opened.has_value(); }));
    if (beforeCommit) beforeCommit();
    std::optional<std::pair<Status, GamesService::SavedGame>> committed;
    Games().CommitSavedGame(*opened, {std::string("Saved at noon"), playedMs},
                            std::vector<uint8_t>(data.begin(), data.end()),
                            [&](Status s, const GamesService::SavedGame& g) {
                              committed = {s, g};
                            });
    EXPECT_TRUE(Until([&] { return committed.has_value(); }));
    return committed.value_or(std::pair<Status, GamesService::SavedGame>{Status::Failed, {}});
  }
  std::string Load() {
    std::optional<GamesService::SavedGame> opened;
    Games().OpenSavedGame("CWSave", GamesService::DataSource::CacheOrNetwork,
                          GamesService::ConflictPolicy::LongestPlaytime,
                          [&](Status, const GamesService::SavedGame& g) { opened = g; });
    EXPECT_TRUE(Until([&] { return opened.has_value(); }));
    std::optional<std::string> data;
    Games().ReadSavedGame(*opened, [&](Status s, const std::vector<uint8_t>& d) {
      EXPECT_EQ(s, Status::Success);
      data = std::string(d.begin(), d.end());
    });
    EXPECT_TRUE(Until([&] { return data.has_value(); }));
    return data.value_or("");
  }
  std::string Row(int i) {
    return Games()
        .Screen()
        ->FindChild("Panel/Row" + std::to_string(i))
        ->GetComponent<Text>()
        ->Value;
  }
  TestEngine t{[](ScriptRegistry&) {}, true};
};

TEST(GamesServerClientTest, SignInReportsAndScreensGoThroughTheServer) {
  fs::path dir = FreshDir("reports");
  servertest::ServerProcess server(dir / "server");
  Phone phone(dir / "phone", server.Port());
  ASSERT_TRUE(phone.SignIn());
  EXPECT_TRUE(fs::exists(dir / "phone" / "device.json"));
  EXPECT_EQ(fs::status(dir / "phone" / "device.json").permissions() & fs::perms::group_read,
            fs::perms::none);

  std::optional<bool> reported;
  phone.Games().ReportScore(400, kBoard, [&](bool ok) { reported = ok; });
  ASSERT_TRUE(phone.Until([&] { return reported.has_value(); }));
  EXPECT_TRUE(*reported);
  phone.Games().ReportAchievementProgress(kRookie, 100, {});
  ASSERT_TRUE(phone.Until([&] { return !phone.Games().PopupText().empty(); }));
  EXPECT_EQ(phone.Games().PopupText(), "Achievement unlocked: Rookie");

  phone.Games().ShowLeaderboard();
  ASSERT_TRUE(phone.Games().ScreenOpen());
  EXPECT_EQ(phone.Row(0), "Loading...");
  ASSERT_TRUE(phone.Until([&] { return phone.Row(0) != "Loading..."; }));
  EXPECT_EQ(phone.Row(0).substr(0, 18), "1.   400   Player ");
  phone.Games().ShowAchievements();
  ASSERT_TRUE(phone.Until([&] { return phone.Row(0) != "Loading..."; }));
  EXPECT_EQ(phone.Row(0), "Rookie   Earned");
}

TEST(GamesServerClientTest, TwoLinkedDataFoldersShareTheSlotAndTheServerDecidesConflicts) {
  fs::path dir = FreshDir("link");
  servertest::ServerProcess server(dir / "server");
  std::string url = "http://127.0.0.1:" + std::to_string(server.Port());
  std::string code;
  ASSERT_EQ(HttpGamesBackend({url, dir / "one"}).LinkCode(code), GamesStatus::Success);
  ASSERT_EQ(HttpGamesBackend({url, dir / "two"}).Join(code), GamesStatus::Success);
  // A code works once.
  EXPECT_NE(HttpGamesBackend({url, dir / "three"}).Join(code), GamesStatus::Success);

  Phone one(dir / "one", server.Port());
  Phone two(dir / "two", server.Port());
  ASSERT_TRUE(one.SignIn());
  ASSERT_TRUE(two.SignIn());
  ASSERT_EQ(one.Save("from one", 5000).first, Status::Success);
  EXPECT_EQ(two.Load(), "from one");

  // Two opens of version 1; the other phone commits first. The later commit with less played
  // time loses: the answer is the stored slot, untouched.
  auto lost = two.Save("two, shorter", 5500, [&] { one.Save("one, longer", 9000); });
  EXPECT_EQ(lost.first, Status::Success);
  EXPECT_EQ(lost.second.PlayedTimeMs, 9000);
  EXPECT_EQ(one.Load(), "one, longer");
  // And with more played time it wins over the newer version.
  auto won = two.Save("two, longest", 20000, [&] { one.Save("one again", 10000); });
  EXPECT_EQ(won.second.PlayedTimeMs, 20000);
  EXPECT_EQ(one.Load(), "two, longest");
}

TEST(GamesServerClientTest, OfflineReportsWaitInTheOutboxAndARestartLosesNothing) {
  fs::path dir = FreshDir("outbox");
  int port = 0;
  {
    servertest::ServerProcess server(dir / "server");
    port = server.Port();
    Phone phone(dir / "phone", port);
    ASSERT_TRUE(phone.SignIn());
    server.Stop();
    std::optional<bool> reported;
    phone.Games().ReportScore(800, kBoard, [&](bool ok) { reported = ok; });
    ASSERT_TRUE(phone.Until([&] { return reported.has_value(); }));
    EXPECT_FALSE(*reported);
  }
  std::ifstream outbox(dir / "phone" / "outbox.jsonl");
  std::string line;
  ASSERT_TRUE(std::getline(outbox, line));
  EXPECT_NE(line.find("\"value\":800"), std::string::npos) << line;

  // The same store, a new server process: the device signs in again and the outbox goes out.
  servertest::ServerProcess again(dir / "server");
  Phone phone(dir / "phone", again.Port());
  ASSERT_TRUE(phone.SignIn());
  phone.Games().ShowLeaderboard();
  ASSERT_TRUE(phone.Until([&] { return phone.Row(0) != "Loading..."; }));
  EXPECT_EQ(phone.Row(0).substr(0, 9), "1.   800 ");
  std::ifstream emptied(dir / "phone" / "outbox.jsonl");
  EXPECT_FALSE(std::getline(emptied, line));
}

TEST(GamesServerClientTest, AnExpiredTokenIsRefreshedOnceAndTheCallRetried) {
  fs::path dir = FreshDir("refresh");
  servertest::ServerProcess server(dir / "server", {"--access-token-seconds", "1"});
  Phone phone(dir / "phone", server.Port());
  ASSERT_TRUE(phone.SignIn());
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  std::optional<bool> reported;
  phone.Games().ReportScore(40, kBoard, [&](bool ok) { reported = ok; });
  ASSERT_TRUE(phone.Until([&] { return reported.has_value(); }));
  EXPECT_TRUE(*reported);
  std::string log = server.Log();
  EXPECT_NE(log.find("POST /v1/auth/refresh 200"), std::string::npos) << log;
  // One 401, one refresh, one retry: no loop.
  size_t unauthorised = 0;
  for (size_t at = log.find(" 401 "); at != std::string::npos; at = log.find(" 401 ", at + 1))
    ++unauthorised;
  EXPECT_EQ(unauthorised, 1u);
}

/// A loopback stand-in for the server that answers from a script and notes each request's key.
class ScriptedServer {
 public:
  struct Request {
    std::string Method, Path, Key, Token, Body;
  };
  using Script = std::function<std::pair<int, std::string>(const Request&)>;

  explicit ScriptedServer(Script script) : script_(std::move(script)) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&addr), size), 0);
    EXPECT_EQ(listen(fd_, 8), 0);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &size);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~ScriptedServer() {
    stop_ = true;
    shutdown(fd_, SHUT_RDWR);
    thread_.join();
    close(fd_);
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<Request> Seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  void Serve() {
    while (!stop_) {
      int c = accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      std::string in;
      char buf[4096];
      size_t head = std::string::npos;
      size_t length = 0;
      while (true) {
        if (head == std::string::npos && (head = in.find("\r\n\r\n")) != std::string::npos) {
          std::string lower = in.substr(0, head);
          for (char& ch : lower)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
          size_t at = lower.find("content-length:");
          if (at != std::string::npos) length = std::stoul(lower.substr(at + 15));
        }
        if (head != std::string::npos && in.size() >= head + 4 + length) break;
        ssize_t n = recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        in.append(buf, static_cast<size_t>(n));
      }
      Request r;
      r.Method = in.substr(0, in.find(' '));
      r.Path =
          in.substr(r.Method.size() + 1, in.find(' ', r.Method.size() + 1) - r.Method.size() - 1);
      auto header = [&](const std::string& name) {
        size_t at = in.find("\r\n" + name + ": ");
        if (at == std::string::npos || at > head) return std::string();
        at += name.size() + 4;
        return in.substr(at, in.find("\r\n", at) - at);
      };
      r.Key = header("Idempotency-Key");
      r.Token = header("Authorization");
      if (head != std::string::npos) r.Body = in.substr(head + 4);
      auto [status, body] = script_(r);
      {
        std::lock_guard lock(mutex_);
        seen_.push_back(r);
      }
      std::string out = "HTTP/1.1 " + std::to_string(status) +
                        " X\r\nContent-Type: application/json\r\nConnection: close\r\n"
                        "Content-Length: " +
                        std::to_string(body.size()) + "\r\n\r\n" + body;
      send(c, out.data(), out.size(), MSG_NOSIGNAL);
      close(c);
    }
  }

  Script script_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<Request> seen_;
};

// A write's retries carry its key: the slot commit's send after a 401, and a report's send from
// the outbox; each commit has a key of its own.
TEST(GamesServerClientTest, EachWriteCarriesOneIdempotencyKeyOnEverySend) {
  int tokens = 0;
  std::atomic<bool> scoresDown{true};
  ScriptedServer server([&](const ScriptedServer::Request& r) -> std::pair<int, std::string> {
    if (r.Path == "/v1/auth/device" || r.Path == "/v1/auth/refresh") {
      ++tokens;
      return {200, nlohmann::json{{"access_token", "t" + std::to_string(tokens)},
                                  {"refresh_token", "r" + std::to_string(tokens)}}
                       .dump()};
    }
    if (r.Method == "PUT") {
      // The first token has expired by the time of the first commit.
      if (r.Token == "Bearer t1") return {401, R"({"error":{"code":"not_signed_in"}})"};
      return {200, R"({"name":"CWSave","version":1,"played_time_ms":5})"};
    }
    if (scoresDown) return {503, R"({"error":{"code":"failed","message":"down"}})"};
    return {200, R"({"best":40,"rank":1,"improved":true,"duplicate":false})"};
  });
  fs::path dir = FreshDir("keys");
  HttpGamesBackend backend({server.Url(), dir});
  bool returning = false;
  ASSERT_EQ(backend.SignIn(returning), GamesStatus::Success);
  GamesBackend::SlotState answer;
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(backend.CommitSlot("CWSave", {}, {std::string("d"), 5, true}, {'x'}, answer),
              GamesStatus::Success);
  }
  EXPECT_NE(backend.ReportScore(kBoard, 40, "req-40", ""), GamesStatus::Success);
  ASSERT_EQ(backend.OutboxSize(), 1u);
  scoresDown = false;
  ASSERT_EQ(backend.SignIn(returning), GamesStatus::Success);  // the outbox goes out
  EXPECT_EQ(backend.OutboxSize(), 0u);

  std::vector<std::string> slotKeys, scoreKeys;
  for (const auto& r : server.Seen()) {
    if (r.Method == "PUT") slotKeys.push_back(r.Key);
    if (r.Path.find("/scores") != std::string::npos) scoreKeys.push_back(r.Key);
    if (r.Path.rfind("/v1/auth/", 0) == 0) {
      EXPECT_EQ(r.Key, "") << r.Path;
    }
  }
  ASSERT_EQ(slotKeys.size(), 3u);  // 401 and retry, then the second commit
  EXPECT_FALSE(slotKeys[0].empty());
  EXPECT_EQ(slotKeys[1], slotKeys[0]);
  EXPECT_NE(slotKeys[2], slotKeys[0]);
  EXPECT_EQ(scoreKeys, (std::vector<std::string>{"req-40", "req-40"}));
}

}  // namespace

// The way out of the game writes the slot through the server at once, a version there that
// played longer stays, and a server that stops answering holds the way out only as long as the
// wait asked: the request in flight is given up, not left to its own 10 s timeout.
TEST(GamesServerClientTest, TheWayOutWritesAtOnceAndWaitsForAServerOnlySoLong) {
  fs::path dir = FreshDir("way-out");
  servertest::ServerProcess server(dir / "server");
  Phone phone(dir / "phone", server.Port());
  ASSERT_TRUE(phone.SignIn());
  auto commit = [&](const std::string& data, int64_t playedMs, double wait,
                    GamesService::SavedGame& stored) {
    return phone.Games().CommitSavedGameAtExit("CWSave", {std::string("Saved at noon"), playedMs},
                                               std::vector<uint8_t>(data.begin(), data.end()), wait,
                                               stored);
  };
  GamesService::SavedGame stored;
  EXPECT_EQ(commit("five", 5000, 5.0, stored), Status::Success);
  EXPECT_EQ(stored.PlayedTimeMs, 5000);
  EXPECT_EQ(phone.Load(), "five");
  EXPECT_EQ(commit("three", 3000, 5.0, stored), Status::Success);
  EXPECT_EQ(stored.PlayedTimeMs, 5000) << "the longer play stays";
  EXPECT_EQ(phone.Load(), "five");

  server.Pause();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(commit("nine", 9000, 0.5, stored), Status::NetworkError);
  // The service goes with its worker, which was in the middle of that request.
  phone.t.Game->SetGames(std::make_unique<GamesService>(*phone.t.Game, GamesService::Settings{}));
  const double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(took, 0.5);
  // Given up, not run out: the request alone may take 10 s. libcurl asks about giving up about
  // once a second, and a busy host adds to that.
  EXPECT_LT(took, 8.0);
  server.Resume();
}
