// While the profile cannot be saved the player is told on screen, over every scene, and the
// notice goes once a save goes through again.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>

#include "GameScripts.h"
#include "SaveNotice.h"
#include "SceneManager.h"
#include "SceneObject.h"
#include "TestEngine.h"
#include "Text.h"

namespace fs = std::filesystem;

TEST(SaveNoticeTest, ShownWhileSavesFailAndGoneOnceOneGoesThrough) {
  const fs::path dir = fs::path(::testing::TempDir()) / "save-notice";
  fs::remove_all(dir);
  // Before the engine, which it outlives.
  std::unique_ptr<ProfileStore> disk = ProfileStore::Open(dir / "profile.db", nullptr);
  TestEngine t(RegisterGameScripts, true);
  t.Game = std::make_unique<Engine>(*t.Assets, *disk, t.DeviceClock, Engine::Settings{7, true});
  t.Game->GetLog().SetEcho(false);
  t.Game->GetTrace().SetCapture(true);
  t.Open(R"({"objects": [{"name": "Nothing"}]})");
  const auto notice = [&]() -> std::string {
    SceneObject* o = t.Game->GetScenes().FindByPath("SaveNotice/Banner/Text");
    return o && o->GetComponent<Text>() ? o->GetComponent<Text>()->Value : "";
  };

  disk->SetInt("Currency", 20);
  t.Frames(1);
  EXPECT_EQ(notice(), "");

  // Another writer holds the file: every save fails until it lets go.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "profile.db").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  disk->SetInt("Currency", 40);
  t.Frames(1);
  EXPECT_EQ(notice(), SaveNotice::Message(disk->LastFlushError()));
  EXPECT_NE(notice().find("Your progress cannot be saved: "), std::string::npos) << notice();
  // A scene change leaves it where it is.
  t.Open(R"({"objects": [{"name": "Elsewhere"}]})", 2);
  t.Frames(2);
  EXPECT_NE(notice(), "");

  ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  t.Frames(90);
  EXPECT_EQ(notice(), "");
  EXPECT_TRUE(disk->UnsavedKeys().empty());
  const auto events = t.Game->GetTrace().Events("save_notice");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_TRUE(events[0].value("shown", false));
  EXPECT_FALSE(events[1].value("shown", true));
  EXPECT_EQ(SaveNotice::Message("the disk is full"),
            "Your progress cannot be saved: the disk is full.\n"
            "Free some space on the device; the game keeps trying.");
}
