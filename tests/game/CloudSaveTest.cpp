// The cloud check on arrival at the menu: restore, equal, write, the failures around it, damaged
// slots, the play-time counter, two devices signed in to one account, and the write on the way out.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>

#include "GameScripts.h"
#include "GamesDatabase.h"
#include "GamesService.h"
#include "ProfileStore.h"
#include "RunGame.h"
#include "SceneObject.h"
#include "TestEngine.h"
#include "Text.h"
#include "profile/SaveRecord.h"
#include "profile/UnlockedLevels.h"
#include "services/GPServices.h"
#include "services/LoadingScreenManager.h"

namespace fs = std::filesystem;

namespace {

using Answer = GamesService::SignInAnswer;

class CloudSaveTest : public ::testing::Test {
 protected:
  // The game from its first scene, with the player's answer to the sign-in.
  void Boot(Answer answer = Answer::Accept, fs::path folder = {}) {
    GamesService::Settings s;
    s.SignIn = answer;
    s.Folder = std::move(folder);
    t.Game->SetGames(std::make_unique<GamesService>(*t.Game, s));
    t.Game->GetScenes().LoadScene(0);
    t.Frames(1);
  }
  void UntilScene(int index) {
    for (int i = 0; i < 900 && t.Game->GetScenes().ActiveBuildIndex() != index; ++i) t.Frames(1);
    ASSERT_EQ(t.Game->GetScenes().ActiveBuildIndex(), index);
  }
  // Until the check in flight has ended (the overlay hidden), at most 3 s.
  void UntilChecked() {
    for (int i = 0; i < 180 && Overlay()->ActiveSelf(); ++i) t.Frames(1);
  }
  SceneObject* Overlay() { return GPServices::Run(*t.Game).Instance->CheckSavedDataObject.Get(); }
  SceneObject* Notice() { return GPServices::Run(*t.Game).Instance->RestoredNotice.Get(); }
  // The captured log line holding `part`, or empty.
  std::string Logged(const std::string& part) {
    for (const auto& l : t.Game->GetLog().Captured())
      if (l.Text.find(part) != std::string::npos) return l.Text;
    return "";
  }
  std::string OverlayText() { return GPServices::Run(*t.Game).Instance->CheckSavedDataText->Value; }
  std::optional<GamesDatabase::Slot> Slot() {
    return t.Game->GetGames().Database().FindSlot("CWSave");
  }
  void PutSlot(const std::string& record, std::optional<int64_t> playedMs = std::nullopt) {
    GamesDatabase::Slot s;
    s.Name = "CWSave";
    s.Data.assign(record.begin(), record.end());
    s.Description = "Saved at 01/02/2026 10:00:00";
    s.PlayedTimeMs = playedMs;
    s.ModifiedAt = "2026-01-02T10:00:00.000Z";
    t.Game->GetGames().Database().PutSlot(s);
  }
  // A record of the profile as it is, with another play time and currency.
  std::string CloudRecord(int timePlayed, int currency) {
    auto p = ProfileStore::InMemory();
    for (const std::string& k : t.Profile->Keys()) {
      p->SetInt(k, t.Profile->GetInt(k));
      if (t.Profile->GetString(k) != "") p->SetString(k, t.Profile->GetString(k));
      if (t.Profile->GetFloat(k) != 0.0f) p->SetFloat(k, t.Profile->GetFloat(k));
    }
    p->SetInt("TimePlayed", timePlayed);
    p->SetInt("Currency", currency);
    return SaveRecord::Write(*p);
  }
  std::vector<std::string> Cloud() {
    std::vector<std::string> out;
    for (auto& e : t.Game->GetTrace().Events("cloud")) out.push_back(e["action"]);
    return out;
  }
  int Local() { return t.Profile->GetInt("TimePlayed"); }
  // The log's lines refusing a cloud record, each of which must give `why`.
  int Refusals(const char* why) {
    int lines = 0;
    for (const auto& l : t.Game->GetLog().Captured()) {
      if (l.Text.find("CW: GPServices: the cloud save cannot be restored") == 0) {
        ++lines;
        EXPECT_NE(l.Text.find(why), std::string::npos) << l.Text;
      }
    }
    return lines;
  }

  TestEngine t{RegisterGameScripts, true};
};

}  // namespace

TEST_F(CloudSaveTest, AnEmptySlotIsWrittenAtOnceOnArrivalAtTheMenu) {
  Boot();
  UntilScene(1);
  t.Frames(1);
  ASSERT_TRUE(Overlay()->ActiveSelf());
  EXPECT_EQ(OverlayText(), "Checking saved data from Google Play.");
  // The overlay changes its text when the check turns from reading to writing, so the test steps
  // one frame at a time to catch that text before the overlay hides.
  for (int i = 0; i < 60 && OverlayText() != "Saving data to Google Play."; ++i) t.Frames(1);
  EXPECT_EQ(OverlayText(), "Saving data to Google Play.");
  UntilChecked();
  EXPECT_FALSE(Overlay()->ActiveSelf());
  auto slot = Slot();
  ASSERT_TRUE(slot);
  const std::string record(slot->Data.begin(), slot->Data.end());
  std::string why;
  ASSERT_TRUE(SaveRecord::Read(record, why)) << why;
  // The record is compared with the counter as it is now, which holds as long as no further second
  // is counted between the write and the end of the check.
  EXPECT_EQ(*SaveRecord::PlayTime(record), Local());
  EXPECT_EQ(slot->Description.rfind("Saved at ", 0), 0u) << slot->Description;
  EXPECT_EQ(slot->Description, "Saved at " + t.DeviceClock.Now().ToString());
  EXPECT_EQ(Cloud(), (std::vector<std::string>{"open", "read", "save", "saved"}));

  // Once a visit: staying in the menu checks nothing more.
  t.Frames(300);
  // Still the four actions from above; a second check would have added at least another open.
  EXPECT_EQ(Cloud().size(), 4u);
}

TEST_F(CloudSaveTest, TheLongerPlayedSideWins) {
  struct Case {
    const char* Name;
    int CloudAhead;  // cloud play time minus the local one at the check
    std::vector<std::string> Actions;
    bool Restored;
    bool Written;
  };
  const Case cases[] = {
      {"cloud newer: restore and reload the menu", 500, {"open", "read", "restore"}, true, false},
      {"equal: nothing", 0, {"open", "read", "equal"}, false, false},
      {"cloud older: write", -1, {"open", "read", "save", "saved"}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    t.Reinstall();
    Boot();
    // The check runs on the first menu frame; the slot is set just before it.
    for (int i = 0; i < 900 && t.Game->GetScenes().ActiveBuildIndex() != 1; ++i) t.Frames(1);
    const int atCheck = Local();
    PutSlot(CloudRecord(atCheck + c.CloudAhead, 777));
    const std::string before = Slot()->ModifiedAt;
    t.Frames(1);
    ASSERT_TRUE(Overlay()->ActiveSelf());
    const int local = Local();
    if (c.CloudAhead == 0 && local != atCheck) PutSlot(CloudRecord(local, 777));
    UntilChecked();
    std::vector<std::string> actions = Cloud();
    actions.resize(std::min(actions.size(), c.Actions.size()));
    EXPECT_EQ(actions, c.Actions);
    EXPECT_FALSE(Overlay()->ActiveSelf());
    EXPECT_EQ(t.Profile->GetInt("Currency") == 777, c.Restored);
    EXPECT_EQ(Slot()->ModifiedAt != before, c.Written);
    EXPECT_EQ(Notice()->ActiveSelf(), c.Restored);
    EXPECT_EQ(Logged("cloud save: progress restored from the cloud save of ") != "", c.Restored);
    if (c.Restored) {
      EXPECT_EQ(Notice()->FindChild("Panel/Text")->GetComponent<Text>()->Value,
                "Progress restored from your cloud save");
      EXPECT_EQ(t.Profile->GetInt("TimePlayed"), atCheck + c.CloudAhead);
      EXPECT_EQ(LoadingScreenManager::Run(*t.Game).sceneToLoad, 1);
      UntilScene(3);
      UntilScene(1);
      UntilChecked();
      t.Frames(1);
      UntilChecked();
      // The next arrival writes back: the counter ran on while the menu loaded again.
      auto all = Cloud();
      ASSERT_GE(all.size(), 6u);
      EXPECT_EQ(std::vector<std::string>(all.begin() + 3, all.end()),
                (std::vector<std::string>{"open", "read", "save", "saved"}));
      EXPECT_EQ(t.Profile->GetInt("Currency"), 777);
      // It stays over the reload, then goes.
      t.Frames(240);
      EXPECT_FALSE(Notice()->ActiveSelf());
    }
  }
}

// The way out of the game (whichever way: the engine's shutdown is the one door) hands a
// signed-in player's profile to the slot, unless the slot has played longer; a player who is not
// signed in sends nothing.
TEST_F(CloudSaveTest, TheWayOutWritesTheSlotUnlessItHasPlayedLonger) {
  struct Case {
    const char* Name;
    Answer SignIn;
    int CloudAhead;  // the slot's play time minus the local one at the way out
    bool Written;
  };
  const Case cases[] = {
      {"signed in, the slot older", Answer::Accept, -30, true},
      {"signed in, the slot played as long", Answer::Accept, 0, true},
      {"signed in, the slot has played longer", Answer::Accept, 30, false},
      {"not signed in", Answer::Decline, -30, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    t.Reinstall();
    t.Profile->SetInt("TimePlayed", 100);
    Boot(c.SignIn);
    UntilScene(1);
    t.Frames(1);
    UntilChecked();
    // What the player did after the garage's check, and a slot another device wrote since.
    t.Profile->SetInt("Currency", 4321);
    const int cloud = Local() + c.CloudAhead;
    PutSlot(CloudRecord(cloud, 777), int64_t{cloud} * 1000);
    const std::vector<uint8_t> before = Slot()->Data;
    const size_t actions = Cloud().size();

    t.Game->Shutdown();
    const GamesDatabase::Slot slot = *Slot();
    std::vector<std::string> after = Cloud();
    after.erase(after.begin(), after.begin() + static_cast<ptrdiff_t>(actions));
    if (c.SignIn == Answer::Decline) {
      EXPECT_TRUE(after.empty());
    } else {
      EXPECT_EQ(after, (std::vector<std::string>{"exit_save", "exit_saved"}));
      EXPECT_EQ(t.Game->GetTrace().Events("cloud").back()["kept"], !c.Written);
    }
    if (c.Written) {
      const std::string mine = SaveRecord::Write(*t.Profile);
      EXPECT_EQ(std::string(slot.Data.begin(), slot.Data.end()), mine);
      EXPECT_EQ(slot.PlayedTimeMs.value_or(-1), int64_t{Local()} * 1000);
      EXPECT_NE(Logged("cloud save: written on the way out"), "");
    } else {
      EXPECT_EQ(slot.Data, before) << "the longer play stays";
      EXPECT_EQ(Logged("the cloud save has played longer") != "", c.SignIn == Answer::Accept);
    }
  }
}

TEST_F(CloudSaveTest, APlayerWhoIsNotSignedInNeverSeesTheOverlay) {
  Boot(Answer::Decline);
  UntilScene(1);
  t.Frames(120);
  EXPECT_FALSE(Overlay()->ActiveSelf());
  EXPECT_TRUE(Cloud().empty());
  // Signing in later while the menu shows starts a check on the next frame.
  t.Game->GetGames().SetSignInAnswer(Answer::Accept);
  GPServices::Run(*t.Game).Instance->SignIn();
  t.Frames(6);
  EXPECT_TRUE(GPServices::Run(*t.Game).Instance->ConnectedToGoogle);
  t.Frames(1);
  EXPECT_TRUE(Overlay()->ActiveSelf());
  UntilChecked();
  EXPECT_EQ(Cloud(), (std::vector<std::string>{"open", "read", "save", "saved"}));
}

TEST_F(CloudSaveTest, FailuresEndTheCheckWithTheOverlayHiddenAndTheSlotAsItWas) {
  // Another open of the slot closes the check's handle: its read, or its commit, is refused.
  for (const char* at : {"read_slot", "commit_slot"}) {
    SCOPED_TRACE(at);
    t.Reinstall();
    Boot();
    UntilScene(1);
    GamesService& games = t.Game->GetGames();
    // Right after the request before it, so the check's handle is closed when it asks.
    const std::string before = std::string(at) == "read_slot" ? "open_slot" : "read_slot";
    bool done = false;
    for (int i = 0; i < 120 && !done; ++i) {
      t.Frames(1);
      for (auto& e : t.Game->GetTrace().Events("games_service")) {
        if (e["call"] == before && !done) {
          games.OpenSavedGame("CWSave", GamesService::DataSource::CacheOrNetwork,
                              GamesService::ConflictPolicy::LongestPlaytime, nullptr);
          done = true;
        }
      }
    }
    UntilChecked();
    t.Frames(12);
    bool refused = false;
    for (auto& e : t.Game->GetTrace().Events("games_service"))
      if (e["call"] == "answer" && e["of"] == at && e["ok"] == false) refused = true;
    EXPECT_TRUE(refused);
    EXPECT_FALSE(Slot() && std::string(at) == "commit_slot") << "the slot is left as it was";
    EXPECT_FALSE(Overlay()->ActiveSelf());
  }

  // A store that fails: the open answers with a failure.
  const fs::path dir = FreshDir("cloud-failed-open");
  t.Reinstall();
  Boot(Answer::Accept, dir);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "games.db").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "DROP TABLE slots", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  UntilScene(1);
  t.Frames(1);
  UntilChecked();
  EXPECT_FALSE(Overlay()->ActiveSelf());
  EXPECT_EQ(Cloud(), (std::vector<std::string>{"open"}));
}

TEST_F(CloudSaveTest, ADamagedSlotChangesNothingAndIsReplacedByTheLocalProfile) {
  struct Case {
    const char* Name;
    std::string Data;
    std::optional<int64_t> PlayedMs;
    const char* Why;
  };
  // A record that reads, as another device wrote it, and damaged copies of it.
  auto other = ProfileStore::InMemory();
  other->SetInt("TimePlayed", 99999);
  other->SetInt("Currency", 777);
  other->SetString("UnlockedLevels", "x");
  const std::string ok = SaveRecord::Write(*other);
  auto with = [&](int field, const std::string& text) {
    std::string r;
    size_t from = 0;
    for (int k = 0; k < SaveRecord::kFieldCount; ++k) {
      const size_t to = ok.find('*', from);
      const std::string piece = ok.substr(from, to == std::string::npos ? to : to - from);
      r += (k ? "*" : "") + (k == field ? text : piece);
      from = to + 1;
    }
    return r;
  };
  const Case cases[] = {
      {"35 fields", ok.substr(0, ok.rfind('*')), std::nullopt, "35 fields"},
      {"a short group", with(17, "1|1|0"), std::nullopt, "Gun0"},
      {"a piece that does not read", with(1, "loud"), std::nullopt, "MusicVolume"},
      {"not ASCII", with(6, "caf\xC3\xA9"), std::nullopt, "not ASCII"},
      {"no play time", with(0, "soon"), std::nullopt, "play time"},
      {"an absurd recorded play time", ok, int64_t{-5}, "recorded play time"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    t.Reinstall();
    Boot();
    PutSlot(c.Data, c.PlayedMs);
    for (int i = 0; i < 900 && t.Game->GetScenes().ActiveBuildIndex() != 1; ++i) t.Frames(1);
    const int currency = t.Profile->GetInt("Currency");
    UntilChecked();
    t.Frames(12);
    EXPECT_EQ(t.Profile->GetInt("Currency"), currency) << "never half-restored";
    EXPECT_NE(t.Profile->GetString("UnlockedLevels"), "x");
    EXPECT_EQ(t.Game->GetScenes().ActiveBuildIndex(), 1) << "no reload";
    EXPECT_FALSE(Overlay()->ActiveSelf());
    EXPECT_EQ(Refusals(c.Why), 1);
    auto slot = Slot();
    ASSERT_TRUE(slot);
    const std::string now(slot->Data.begin(), slot->Data.end());
    std::string why;
    EXPECT_TRUE(SaveRecord::Read(now, why)) << "the slot holds the local profile: " << now;
    EXPECT_EQ(*SaveRecord::PlayTime(now), t.Profile->GetInt("TimePlayed"));
    EXPECT_GE(slot->PlayedTimeMs.value_or(0), 0);
  }
}

// A record that reads but holds what no profile can (ten years of play and more, a negative
// balance, won levels that do not read) is refused whole, once: the slot then holds this
// device's profile and its play time, so the next arrival does not restore it again.
TEST_F(CloudSaveTest, ARecordOfValuesNoProfileHoldsIsRefusedAndReplacedOnce) {
  struct Case {
    const char* Name;
    std::function<void(ProfileStore&)> Damage;
    const char* Why;
  };
  const Case cases[] = {
      {"2^31 - 1 seconds of play", [](ProfileStore& p) { p.SetInt("TimePlayed", 2147483647); },
       "its play time is 2147483647 s"},
      {"a negative balance", [](ProfileStore& p) { p.SetInt("Currency", -1); }, "Currency"},
      {"won levels that do not read",
       [](ProfileStore& p) { p.SetString("UnlockedLevels", "garbage"); }, "UnlockedLevels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    t.Reinstall();
    Boot();
    auto other = ProfileStore::InMemory();
    other->SetInt("TimePlayed", 99999);
    other->SetInt("Currency", 777);
    other->SetString("UnlockedLevels", UnlockedLevels::Format({}));
    c.Damage(*other);
    PutSlot(SaveRecord::Write(*other), std::nullopt);
    for (int i = 0; i < 900 && t.Game->GetScenes().ActiveBuildIndex() != 1; ++i) t.Frames(1);
    const std::string levels = t.Profile->GetString("UnlockedLevels");
    UntilChecked();
    t.Frames(12);
    EXPECT_NE(t.Profile->GetInt("Currency"), 777) << "never restored";
    EXPECT_EQ(t.Profile->GetString("UnlockedLevels"), levels);
    EXPECT_EQ(t.Game->GetScenes().ActiveBuildIndex(), 1) << "no reload";
    EXPECT_EQ(Refusals(c.Why), 1);
    auto slot = Slot();
    ASSERT_TRUE(slot);
    const std::string now(slot->Data.begin(), slot->Data.end());
    EXPECT_EQ(*SaveRecord::PlayTime(now), t.Profile->GetInt("TimePlayed"));
    // The slot's own play time is written too, so two devices' commits can be weighed.
    EXPECT_EQ(slot->PlayedTimeMs.value_or(-1), int64_t{t.Profile->GetInt("TimePlayed")} * 1000);
  }
}

TEST_F(CloudSaveTest, PlayTimeCountsWholeSecondsOfGameTime) {
  Boot(Answer::Decline);
  const int start = Local();
  // A little over: a second of float frame lengths may fall a hair short.
  t.Frames(60 * 3 + 2);
  // 182 frames are a little over 3 seconds, so three whole seconds are counted and the rest is
  // not.
  EXPECT_EQ(Local() - start, 3);
  t.Game->SetTimeScale(0.0f);
  t.Frames(60 * 5);
  EXPECT_EQ(Local() - start, 3) << "a paused game does not count";
  t.Game->SetTimeScale(1.0f);
  // One second a frame at most, the overshoot dropped.
  t.Frames(3, 2.5f);
  // Three frames of 2.5 s are 7.5 s of time but add only 3, one for each frame, which takes the
  // count from 3 to 6.
  EXPECT_EQ(Local() - start, 6);
}

namespace {

// Opens the device's profile from disk between runs, which shows what the game really stored; the
// store's messages are dropped.
int StoredInt(const fs::path& dataDir, const std::string& key) {
  auto p = ProfileStore::Open(dataDir / "profile.db", [](const std::string&) {});
  return p->GetInt(key);
}

void Edit(const fs::path& dataDir, const std::string& key, int value) {
  auto p = ProfileStore::Open(dataDir / "profile.db", [](const std::string&) {});
  p->SetInt(key, value);
}

std::string StoredString(const fs::path& dataDir, const std::string& key) {
  auto p = ProfileStore::Open(dataDir / "profile.db", [](const std::string&) {});
  return p->GetString(key);
}

// The counterpart of Cloud() for a whole run: the trace file holds one JSON object on each line.
std::vector<std::string> CloudActions(const fs::path& trace) {
  std::vector<std::string> out;
  std::ifstream in(trace);
  for (std::string line; std::getline(in, line);) {
    auto j = nlohmann::json::parse(line);
    if (j["event"] == "cloud") out.push_back(j["action"]);
  }
  return out;
}

}  // namespace

TEST(CloudSaveRunTest, TwoDevicesOnOneAccountShareTheirProgress) {
  const fs::path root = FreshDir("cloud-two-devices");
  const fs::path a = root / "phone-a", b = root / "phone-b", account = root / "account";
  auto run = [&](const fs::path& device, const std::string& name) {
    const fs::path trace = root / (name + ".jsonl");
    RunResult r = RunGame("--headless --seconds 4 --ads off --data-dir " + device.string() +
                          " --games-dir " + account.string() + " --trace " + trace.string());
    EXPECT_EQ(r.Code, 0) << r.Err;
    return CloudActions(trace);
  };
  // The check at the garage writes, and so does the way out.
  const std::vector<std::string> saved{"open", "read", "save", "saved", "exit_save", "exit_saved"};
  // The first phone plays: its profile goes to the account.
  EXPECT_EQ(run(a, "a1"), saved);
  Edit(a, "Currency", 4321);
  Edit(a, "TimePlayed", 50);
  EXPECT_EQ(run(a, "a2"), saved);

  // The second phone, new: at its menu it takes the account's profile, then writes back.
  auto b1 = run(b, "b1");
  ASSERT_GE(b1.size(), 3u);
  EXPECT_EQ(b1[2], "restore");
  EXPECT_EQ(StoredInt(b, "Currency"), 4321);
  EXPECT_GE(StoredInt(b, "TimePlayed"), 50);

  // Its later progress goes back to the first.
  Edit(b, "Currency", 9999);
  Edit(b, "TimePlayed", StoredInt(b, "TimePlayed") + 100);
  EXPECT_EQ(run(b, "b2"), saved);
  auto a3 = run(a, "a3");
  ASSERT_GE(a3.size(), 3u);
  EXPECT_EQ(a3[2], "restore");
  EXPECT_EQ(StoredInt(a, "Currency"), 9999);
}

// Progress made after the garage's last check reaches the other data folder on the same games
// folder at its next start, however the game ended: the run over at a won battle's end (before
// the advertisement gives way to the garage), or the exit question's Yes in a battle.
TEST(CloudSaveRunTest, ProgressMadeBeforeQuittingReachesTheOtherDataFolder) {
  struct Case {
    const char* Name;
    const char* Flags;
    // The input file of the run, or none.
    const char* Replay;
    const char* Ended;
    // What the run changed that the garage had not sent.
    const char* Changed;
  };
  const Case cases[] = {
      {"a battle won, the game ended before the garage", "--autoplay --battles 1 --seed 3", "",
       "battle: victory", "UnlockedLevels"},
      {"the exit question's Yes in a battle", "--battle 0:1 --ads off",
       "{\"t\": 3.0, \"key\": \"back\", \"down\": true}\n"
       "{\"t\": 3.1, \"key\": \"back\", \"down\": false}\n"
       "{\"t\": 4.0, \"press\": \"Canvas/ExitPopUp/Panel/YesButton\"}\n",
       "battle: left by the player", "Currency"},
  };
  auto value = [](const fs::path& dir, const char* key) {
    return StoredString(dir, key) + "/" + std::to_string(StoredInt(dir, key));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const fs::path root = FreshDir("cloud-way-out");
    const fs::path a = root / "phone-a", b = root / "phone-b", account = root / "account";
    const std::string shared = " --games-dir " + account.string();
    // The first phone's garage writes the slot; then it plays on and quits.
    RunResult r = RunGame("--headless --seconds 4 --ads off --data-dir " + a.string() + shared);
    ASSERT_EQ(r.Code, 0) << r.Err;
    const std::string sent = value(a, c.Changed);
    Edit(a, "Currency", 4321);
    std::string replay;
    if (*c.Replay) {
      replay = " --replay " + (root / "quit.jsonl").string();
      std::ofstream(root / "quit.jsonl") << c.Replay;
    }
    r = RunGame(std::string("--headless ") + c.Flags + replay + " --data-dir " + a.string() +
                shared + " --trace " + (root / "a.jsonl").string());
    ASSERT_EQ(r.Code, 0) << r.Err;
    EXPECT_NE(r.Err.find(c.Ended), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("cloud save: written on the way out"), std::string::npos) << r.Err;
    std::vector<std::string> actions = CloudActions(root / "a.jsonl");
    ASSERT_GE(actions.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(actions.end() - 2, actions.end()),
              (std::vector<std::string>{"exit_save", "exit_saved"}));

    // The second phone, new, takes it at its garage and says so.
    r = RunGame("--headless --seconds 4 --ads off --data-dir " + b.string() + shared);
    ASSERT_EQ(r.Code, 0) << r.Err;
    // With the date the slot was written.
    EXPECT_TRUE(std::regex_search(
        r.Err, std::regex("cloud save: progress restored from the cloud "
                          "save of \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d UTC")))
        << r.Err;
    EXPECT_NE(value(a, c.Changed), sent);
    for (const char* k : {"UnlockedLevels", "Currency", "Gems"})
      EXPECT_EQ(value(b, k), value(a, k)) << k;
    EXPECT_GE(StoredInt(b, "TimePlayed"), StoredInt(a, "TimePlayed"));
  }
}
