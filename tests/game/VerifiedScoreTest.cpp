// Verified scores end to end: the bot's Extreme battle, reported to a games server on loopback
// that plays its run record again, is ranked as verified and can be downloaded to watch; a
// raised score and broken records are refused within the verifier's limits, and the server
// goes on.
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <thread>

#include "Base64.h"
#include "GamesService.h"
#include "ProfileStore.h"
#include "RunGame.h"
#include "RunRecord.h"
#include "SceneObject.h"
#include "TestEngine.h"
#include "Text.h"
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

}  // namespace

TEST(VerifiedScoreTest, TheBotsRunIsVerifiedAndRankedAndRaisedOrBrokenRunsAreRefused) {
  const fs::path dir = FreshDir("verified-score");
  // The test's game is the sanitizer's build, which reserves more address space than any limit.
  servertest::ServerProcess server(
      dir / "server",
      {"--verifier", std::string(ROADGUNNER_VERSION) + "=" + ROADGUNNER_EXE, "--verify-cpu-seconds",
       "40", "--verify-memory-mb", "0", "--verify-wall-seconds", "80"});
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

  // A replay that needs more CPU time than the verifier gives it is stopped and refused.
  servertest::ServerProcess tight(
      dir / "tight", {"--verifier", std::string(ROADGUNNER_VERSION) + "=" + ROADGUNNER_EXE,
                      "--verify-cpu-seconds", "1", "--verify-memory-mb", "0"});
  const std::string player = SignIn(tight.Port(), "device-tight");
  Submit(tight.Port(), player, parsed.Score, "tight", record);
  json cut = Settled(tight.Port(), player);
  EXPECT_EQ(cut["latest_run"]["reason"], "the replay ran past its 1 s of CPU time") << cut.dump();
  EXPECT_EQ(tight.Stop(), 0);
}
