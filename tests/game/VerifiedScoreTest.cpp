// Verified scores end to end: the bot's Extreme battle, reported to a games server on loopback
// that plays its run record again, is ranked as verified and can be downloaded to watch; a
// raised score and broken records are refused within the verifier's limits, and the server
// goes on. Another player watches the verified run from the board, pauses it and gets their
// own game back as it was.
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <thread>

#include "Base64.h"
#include "GameRunner.h"
#include "GameScripts.h"
#include "GamesService.h"
#include "ProfileStore.h"
#include "RunGame.h"
#include "RunRecord.h"
#include "SceneObject.h"
#include "TestEngine.h"
#include "Text.h"
#include "WatchPause.h"
#include "server/ServerProcess.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr const char* kBoard = "Rg7aQm2XvL9tKp4WL1";

struct Answer {
  long Status = 0;
  std::string Body;
};

// One HTTP exchange through curl's command line (the test needs no client library of its own).
Answer Http(int port, const std::string& method, const std::string& path,
            const std::string& token = "", const std::string& body = "") {
  const fs::path dir = fs::path(::testing::TempDir());
  const fs::path in = dir / "verified-request.json";
  const fs::path out = dir / "verified-answer";
  std::ofstream(in, std::ios::binary) << body;
  std::string cmd = "curl -s -o " + out.string() + " -w '%{http_code}' -X " + method +
                    " -H 'Content-Type: application/json'";
  if (!token.empty()) cmd += " -H 'Authorization: Bearer " + token + "'";
  if (!body.empty()) cmd += " --data-binary @" + in.string();
  cmd += " http://127.0.0.1:" + std::to_string(port) + path;
  Answer a;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char code[8] = {};
    if (std::fgets(code, sizeof code, p)) a.Status = std::strtol(code, nullptr, 10);
    pclose(p);
  }
  std::ifstream got(out, std::ios::binary);
  a.Body.assign(std::istreambuf_iterator<char>(got), {});
  return a;
}

std::string SignIn(int port, const std::string& device) {
  Answer a = Http(port, "POST", "/v1/auth/device", "",
                  json{{"device_id", device}, {"device_secret", std::string(44, 's')}}.dump());
  EXPECT_EQ(a.Status, 200) << a.Body;
  return json::parse(a.Body, nullptr, false).value("access_token", "");
}

std::string Submit(int port, const std::string& token, int64_t score, const std::string& id,
                   const std::string& record) {
  Answer a =
      Http(port, "POST", std::string("/v1/leaderboards/") + kBoard + "/scores", token,
           json{{"score", score}, {"request_id", id}, {"run", Base64::Encode(record)}}.dump());
  EXPECT_EQ(a.Status, 200) << a.Body;
  return json::parse(a.Body, nullptr, false).value("run", "");
}

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Packed as the game packs a record's text, whatever the text holds.
std::string Pack(const std::string& text) {
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size,
            reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()), 9);
  out.resize(size);
  return out;
}

// The leaderboard screen as the bot's own data folder sees it: its rows and footer.
std::vector<std::string> BoardScreen(const fs::path& gamesFolder, int port) {
  TestEngine t{[](ScriptRegistry&) {}, true};
  GamesService::Settings settings;
  settings.Folder = gamesFolder;
  settings.Url = "http://127.0.0.1:" + std::to_string(port);
  t.Game->SetGames(std::make_unique<GamesService>(*t.Game, settings));
  GamesService& games = t.Game->GetGames();
  games.SetCatalog({}, {{kBoard, "Extreme high scores"}});
  games.Initialize(GamesService::ConfigurationBuilder().Build());
  games.Activate();
  std::optional<bool> signedIn;
  games.Authenticate([&](bool ok) { signedIn = ok; });
  auto text = [&](const std::string& path) {
    SceneObject* o = games.Screen() ? games.Screen()->FindChild(path) : nullptr;
    return o && o->GetComponent<Text>() ? o->GetComponent<Text>()->Value : std::string();
  };
  auto until = [&](auto done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < end) {
      t.Frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  };
  until([&] { return signedIn.has_value(); });
  games.ShowLeaderboard();
  until([&] { return games.ScreenOpen() && text("Panel/Row0") != "Loading..."; });
  return {text("Panel/Row0"), text("Panel/Footer")};
}

// The player's own newest run as the server tells it, once it is no longer queued.
json Settled(int port, const std::string& token) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  for (;;) {
    Answer me = Http(port, "GET", std::string("/v1/leaderboards/") + kBoard + "/scores/me", token);
    json j = json::parse(me.Body, nullptr, false);
    if (me.Status == 200 && j.contains("latest_run") && j["latest_run"]["verification"] != "queued")
      return j;
    if (std::chrono::steady_clock::now() > end) return j;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
}

// A bot's verified Extreme run on a server that verifies: the server, the record, the entry.
struct VerifiedRun {
  explicit VerifiedRun(const fs::path& dir)
      : server(dir / "server",
               {"--verifier", std::string(ROADGUNNER_VERSION) + "=" + ROADGUNNER_EXE,
                "--verify-cpu-seconds", "40", "--verify-memory-mb", "0", "--verify-wall-seconds",
                "80"}) {
    {
      auto profile = ProfileStore::Open(dir / "data" / "profile.db", [](const std::string&) {});
      profile->SetInt("Power", 100);
      profile->Flush();
    }
    RunResult played =
        RunGame("--headless --autoplay --battle 3:1 --battles 1 --seed 1 --data-dir " +
                (dir / "data").string() + " --games-url " + Url());
    EXPECT_EQ(played.Code, 0) << played.Err;
    for (const auto& e : fs::directory_iterator(dir / "data" / "runs"))
      Record = ReadBytes(e.path());
    EXPECT_EQ(RunRecord::Decode(Record, Parsed), std::nullopt);
    const std::string reader = SignIn(server.Port(), "device-reader");
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < end) {
      Answer list =
          Http(server.Port(), "GET", std::string("/v1/leaderboards/") + kBoard + "/scores", reader);
      json j = json::parse(list.Body, nullptr, false);
      if (list.Status == 200 && !j["entries"].empty() && j["entries"][0]["verified"] == true) {
        Entry = j["entries"][0]["entry"];
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    EXPECT_FALSE(Entry.empty()) << "the bot's run was not verified";
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(server.Port()); }

  servertest::ServerProcess server;
  std::string Record;
  RunRecord Parsed;
  std::string Entry;
};

// The game as a player runs it, in this process: headless, on the server, with `presses` as
// its input (InputFile lines). Its first 100 s of frames take at least a millisecond of
// real time each, so that the server's answers come before the presses that need them (a slow
// host's frames wait no more); the rest run at once.
int PlayAsViewer(const fs::path& data, const std::string& url, const std::string& presses,
                 double seconds) {
  const fs::path replay = data.string() + ".jsonl";
  std::ofstream(replay) << presses;
  GameRunner runner(RegisterGameScripts, nullptr, PrepareGameRun);
  const std::vector<std::string> args = {"--headless",    "--data-dir", data.string(),
                                         "--games-url",   url,          "--replay",
                                         replay.string(), "--seconds",  std::to_string(seconds)};
  if (auto code = runner.Start(args, ROADGUNNER_EXE)) return *code;
  const auto start = std::chrono::steady_clock::now();
  for (int frame = 0; runner.Step(); ++frame)
    if (frame < 6000) std::this_thread::sleep_until(start + std::chrono::milliseconds(1) * frame);
  return runner.Finish();
}

std::string Key(double t, const char* key) {
  return "{\"t\":" + std::to_string(t) + ",\"key\":\"" + key +
         "\",\"down\":true}\n{\"t\":" + std::to_string(t + 0.1) + ",\"key\":\"" + key +
         "\",\"down\":false}\n";
}
std::string Tap(double t, Vector2 at) {
  return "{\"t\":" + std::to_string(t) + ",\"pointer\":\"down\",\"x\":" + std::to_string(at.x) +
         ",\"y\":" + std::to_string(at.y) + "}\n{\"t\":" + std::to_string(t + 0.1) +
         ",\"pointer\":\"up\"}\n";
}
std::string Press(double t, const std::string& path) {
  return "{\"t\":" + std::to_string(t) + ",\"press\":\"" + path + "\"}\n";
}

}  // namespace

TEST(VerifiedScoreTest, TheBotsRunIsVerifiedAndRankedAndRaisedOrBrokenRunsAreRefused) {
  const fs::path dir = FreshDir("verified-score");
  // The memory limit holds in the sanitizer's build too: the server watches the resident size.
  servertest::ServerProcess server(
      dir / "server", {"--verifier", std::string(ROADGUNNER_VERSION) + "=" + ROADGUNNER_EXE,
                       "--verify-cpu-seconds", "40", "--verify-wall-seconds", "80"});
  const int port = server.Port();

  // A strong car, so that the battle scores.
  {
    auto profile = ProfileStore::Open(dir / "data" / "profile.db", [](const std::string&) {});
    profile->SetInt("Power", 100);
    profile->Flush();
  }
  RunResult played =
      RunGame("--headless --autoplay --battle 3:1 --battles 1 --seed 1 --data-dir " +
              (dir / "data").string() + " --games-url http://127.0.0.1:" + std::to_string(port));
  ASSERT_EQ(played.Code, 0) << played.Err;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir / "data" / "runs")) files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u);
  const std::string record = ReadBytes(files.front());
  RunRecord parsed;
  ASSERT_EQ(RunRecord::Decode(record, parsed), std::nullopt);

  // A second player sends what a cheat or a broken phone would, before the bot's run is played.
  const std::string cheat = SignIn(port, "device-cheat");
  std::string header = parsed.Text();
  header = header.substr(0, header.find('\n', header.find('\n') + 1) + 1);
  std::string millionLines = header;
  for (int i = 0; i < 1'000'000; ++i) millionLines += "{\"f\":0.02}\n";
  // Paused at once, then 55 hours of frames: the battle never ends, so no score comes.
  std::string hours = header + "{\"f\":0.1}\n";
  {
    InputFile::Line pause;
    pause.What = InputFile::Line::Kind::PauseDown;
    pause.T = parsed.At.Clocks.UnscaledTime + static_cast<double>(0.1f);
    hours += InputFile::Format(pause) + "\n{\"f\":0.1,\"n\":2000000}\n";
  }
  struct Bad {
    const char* What;
    std::string Bytes;
    const char* Reason;
  };
  const Bad bad[] = {
      {"cut short", record.substr(0, record.size() / 2), "does not read"},
      {"garbage", std::string("\x78\x9c\x01\x02garbage bytes, not a record", 30), "does not read"},
      {"a million lines", Pack(millionLines), "does not read"},
      {"hours of frames", Pack(hours), "reached no score"},
  };
  for (size_t i = 0; i < std::size(bad); ++i) {
    ASSERT_FALSE(bad[i].Bytes.empty()) << bad[i].What;
    Submit(port, cheat, parsed.Score, "bad-" + std::to_string(i), bad[i].Bytes);
  }

  // The bot's own report is verified and ranked; the board says so and holds its run.
  const std::string bot = SignIn(port, "device-bot-reader");
  json mine;
  {
    // The bot's account is its data folder's: its own view comes through the list.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (;;) {
      Answer list = Http(port, "GET", std::string("/v1/leaderboards/") + kBoard + "/scores", bot);
      json j = json::parse(list.Body, nullptr, false);
      if (list.Status == 200 && !j["entries"].empty()) {
        mine = j["entries"][0];
        break;
      }
      ASSERT_LT(std::chrono::steady_clock::now(), end) << list.Body;
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
  }
  EXPECT_EQ(mine["score"], parsed.Score);
  EXPECT_EQ(mine["verified"], true);
  Answer run = Http(port, "GET",
                    std::string("/v1/leaderboards/") + kBoard + "/scores/" +
                        mine["entry"].get<std::string>() + "/run",
                    bot);
  EXPECT_EQ(run.Status, 200);
  EXPECT_EQ(run.Body, record);
  // The game's own board screen marks the row, and the player's best, as verified.
  const auto screen = BoardScreen(dir / "data" / "games-service", port);
  ASSERT_EQ(screen.size(), 2u);
  EXPECT_EQ(screen[0].substr(0, 6), "1.   " + std::to_string(parsed.Score));
  EXPECT_EQ(screen[0].substr(screen[0].size() - 11), "   verified") << screen[0];
  EXPECT_EQ(screen[1], "Your best: " + std::to_string(parsed.Score) + " (verified)");

  // Every bad record was refused for what it is, and none of them ranked.
  json cheatView = Settled(port, cheat);
  EXPECT_EQ(cheatView["verified"], false) << cheatView.dump();
  EXPECT_EQ(cheatView["rank"], 0) << cheatView.dump();
  EXPECT_EQ(cheatView["latest_run"]["verification"], "refused");
  EXPECT_NE(cheatView["latest_run"]["reason"].get<std::string>().find(bad[3].Reason),
            std::string::npos)
      << cheatView.dump();

  // The same record with its score raised by 4: refused, and the board is as it was.
  const std::string raiser = SignIn(port, "device-raiser");
  Submit(port, raiser, parsed.Score + 4, "raised", record);
  json raised = Settled(port, raiser);
  EXPECT_EQ(raised["latest_run"]["verification"], "refused") << raised.dump();
  EXPECT_EQ(raised["latest_run"]["reason"], "the replay reached " + std::to_string(parsed.Score) +
                                                ", not " + std::to_string(parsed.Score + 4));
  Answer list = Http(port, "GET", std::string("/v1/leaderboards/") + kBoard + "/scores", bot);
  EXPECT_EQ(json::parse(list.Body, nullptr, false)["entries"].size(), 1u) << list.Body;
  EXPECT_EQ(Http(port, "GET", "/v1/health").Status, 200);
  EXPECT_EQ(server.Stop(), 0);

  // A replay that needs more CPU time or memory than the verifier gives it is stopped and
  // refused.
  const struct {
    const char* Option;
    const char* Value;
    const char* Reason;
  } limits[] = {
      {"--verify-cpu-seconds", "1", "the replay ran past its 1 s of CPU time"},
      {"--verify-memory-mb", "24", "the replay went over its 24 MB of memory"},
  };
  for (const auto& limit : limits) {
    servertest::ServerProcess tight(
        dir / "tight", {"--verifier", std::string(ROADGUNNER_VERSION) + "=" + ROADGUNNER_EXE,
                        limit.Option, limit.Value});
    const std::string player = SignIn(tight.Port(), std::string("device-tight") + limit.Option);
    Submit(tight.Port(), player, parsed.Score, "tight", record);
    json cut = Settled(tight.Port(), player);
    EXPECT_EQ(cut["latest_run"]["reason"], limit.Reason) << cut.dump();
    EXPECT_EQ(tight.Stop(), 0);
  }
}

TEST(VerifiedScoreTest, AVerifiedRunIsWatchedFromTheBoardPausedAndLeftAndThePlayerKeepsTheirGame) {
  const fs::path dir = FreshDir("watch-from-board");
  VerifiedRun run(dir);
  ASSERT_FALSE(run.Entry.empty());
  ASSERT_GT(run.Parsed.Score, 0);

  // The board offers the run; the watch button fetches exactly the record the server verified.
  {
    TestEngine t{[](ScriptRegistry&) {}, true};
    GamesService::Settings settings;
    settings.Folder = dir / "board-viewer";
    settings.Url = run.Url();
    t.Game->SetGames(std::make_unique<GamesService>(*t.Game, settings));
    GamesService& games = t.Game->GetGames();
    games.SetCatalog({}, {{kBoard, "Extreme high scores"}});
    games.Initialize(GamesService::ConfigurationBuilder().Build());
    games.Activate();
    std::vector<std::string> offered;
    std::string answer = "That run needs version 9.9.9";
    games.SetRunWatcher([&](const std::string& record) {
      offered.push_back(record);
      return answer;
    });
    auto text = [&](const std::string& path) {
      SceneObject* o = games.Screen() ? games.Screen()->FindChild(path) : nullptr;
      return o && o->GetComponent<Text>() ? o->GetComponent<Text>()->Value : std::string();
    };
    auto until = [&](auto done) {
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!done() && std::chrono::steady_clock::now() < end) {
        t.Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    };
    bool signedIn = false;
    games.Authenticate([&](bool ok) { signedIn = ok; });
    until([&] { return signedIn; });
    games.ShowLeaderboard();
    until([&] { return games.ScreenOpen() && text("Panel/Row0") != "Loading..."; });
    SceneObject* watch = games.Screen()->FindChild("Panel/Row0/Watch");
    ASSERT_TRUE(watch && watch->ActiveInHierarchy());
    EXPECT_EQ(text("Panel/Row0").find("verified"), std::string::npos)
        << "the button marks the row: " << text("Panel/Row0");
    EXPECT_FALSE(games.Screen()->FindChild("Panel/Row1/Watch")->ActiveInHierarchy());
    const std::string footer = text("Panel/Footer");
    EXPECT_EQ(footer, "You have no score here yet") << "another's row is on the board";

    games.WatchRow(0);
    EXPECT_EQ(text("Panel/Footer"), "Loading the run...");
    until([&] { return !offered.empty(); });
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0], run.Record);
    EXPECT_EQ(text("Panel/Footer"), answer) << "the front end's refusal is shown";

    // Accepted: the footer is the board's again once the watch is over.
    answer.clear();
    games.WatchRow(0);
    until([&] { return offered.size() == 2; });
    games.WatchEnded();
    EXPECT_EQ(text("Panel/Footer"), footer);

    // Another player watches the run from the board, pausing it twice (the back key, then
    // the pause key), and it ends with the board's score in the record's last frame.
    const fs::path viewer = dir / "viewer";
    // The board has had three seconds of real time to come by then.
    const double watchAt = 50.0;
    std::string presses = Press(3.0, "Canvas/TopBar/LeaderboardButton") +
                          Press(watchAt, "GamesScreen/Panel/Row0/Watch") + Key(70.0, "back") +
                          Tap(100.0, WatchPause::kResume.Center()) + Key(130.0, "pause") +
                          Key(160.0, "back");
    const double length = run.Parsed.Seconds();
    ASSERT_EQ(PlayAsViewer(viewer, run.Url(), presses, watchAt + length + 120.0), 0);
    const std::string log = ReadBytes(viewer / "roadgunner.log");
    EXPECT_NE(log.find("watched a run to its end: score " + std::to_string(run.Parsed.Score) +
                       ", as recorded"),
              std::string::npos)
        << log;
    // Each pause held the run where it stood.
    std::vector<std::string> paused, resumed;
    for (size_t at = log.find("watch paused at "); at != std::string::npos;
         at = log.find("watch paused at ", at + 1))
      paused.push_back(log.substr(at + 16, log.find(' ', at + 16) - at - 16));
    for (size_t at = log.find("watch resumed at "); at != std::string::npos;
         at = log.find("watch resumed at ", at + 1))
      resumed.push_back(log.substr(at + 17, log.find(' ', at + 17) - at - 17));
    ASSERT_EQ(paused.size(), 2u) << log;
    EXPECT_EQ(paused, resumed) << log;
    // The record's profile played in the watch alone: the viewer's is their own, and the watch
    // kept no run of theirs.
    {
      auto profile = ProfileStore::Open(viewer / "profile.db", [](const std::string&) {});
      EXPECT_EQ(profile->GetInt("Power", -1), 0);
      EXPECT_EQ(profile->GetInt("GameMode", -1), 0);
    }
    EXPECT_FALSE(fs::exists(viewer / "runs"));

    // Left from the pause: the board is back, and its close button works.
    const fs::path leaver = dir / "leaver";
    presses = Press(3.0, "Canvas/TopBar/LeaderboardButton") +
              Press(watchAt, "GamesScreen/Panel/Row0/Watch") + Key(70.0, "back") +
              Tap(80.0, WatchPause::kLeave.Center()) + Press(90.0, "GamesScreen/Panel/CloseButton");
    ASSERT_EQ(PlayAsViewer(leaver, run.Url(), presses, 95.0), 0);
    const std::string left = ReadBytes(leaver / "roadgunner.log");
    EXPECT_NE(left.find("left a watched run before its end"), std::string::npos) << left;
    EXPECT_EQ(left.find("ERROR"), std::string::npos) << left;

    // The server gone: the board stays and says why.
    EXPECT_EQ(run.server.Stop(), 0);
    games.WatchRow(0);
    until([&] { return text("Panel/Footer") != "Loading the run..."; });
    EXPECT_EQ(text("Panel/Footer"), "Offline: the run cannot load");
    EXPECT_EQ(offered.size(), 2u);
  }
}
