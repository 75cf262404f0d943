// The first run's profile, and a profile that already holds some keys.
#include <gtest/gtest.h>

#include "GameScripts.h"
#include "TestEngine.h"
#include "profile/ProfileKeys.h"
#include "services/LoadingScreenManager.h"

namespace {

// Loads scene 0 over a test engine's profile and checks which keys are written, in what order, and
// that keys already present keep their values. Boot loads the scene and runs one frame, so
// whatever should be in the profile beforehand must be stored before Boot is called. After it, the
// tests read the profile, the app settings and the scene chosen to follow.
const std::string kZeros = "0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0";

class PreloaderTest : public ::testing::Test {
 protected:
  void Boot() {
    t.Game->GetScenes().LoadScene(0);
    t.Frames(1);
  }
  TestEngine t{RegisterGameScripts, true};
};

}  // namespace

TEST_F(PreloaderTest, AnEmptyStoreGetsEveryDefaultAndTheMenuIsNext) {
  Boot();
  ProfileStore& p = *t.Profile;
  // The first table's 49 keys, the play-time counter the games service keeps and the reward
  // timer's two stamps.
  EXPECT_EQ(p.Keys().size(), 52u);
  // Both stamps hold the test clock's own time in its text form, so they can be compared exactly.
  EXPECT_EQ(p.GetString("SavedTime"), t.DeviceClock.Now().ToBinaryText());
  EXPECT_EQ(p.GetString("SavedTimeVIP"), t.DeviceClock.Now().ToBinaryText());
  for (const char* one : {"Gun0", "Gun1", "Projectile0", "Music", "Effects"})
    EXPECT_EQ(p.GetInt(one), 1) << one;
  EXPECT_EQ(p.GetInt("Energy"), 3);
  EXPECT_FLOAT_EQ(p.GetFloat("MusicVolume"), 0.75f);
  EXPECT_FLOAT_EQ(p.GetFloat("EffectsVolume"), 0.75f);
  EXPECT_EQ(p.GetString("UnlockedLevels"), kZeros);
  // 31 zeros and the 30 bars between them; this checks the literal above rather than the game.
  EXPECT_EQ(kZeros.size(), 61u);
  // HasKey is asked as well, so that a missing key cannot pass for a stored 0.
  for (const char* zero : {"CurentLevel",
                           "Achievement1",
                           "Achievement5",
                           "StatsToSpend",
                           "Gun2",
                           "Gun5",
                           "ProjectileForGun0",
                           "ProjectileForGun5",
                           "Projectile1",
                           "Projectile5",
                           "Currency",
                           "Gems",
                           "BoostArmor",
                           "GameMode",
                           "UnlockedGameModes",
                           "Cars",
                           "Car2",
                           "VIP1",
                           "VIP2",
                           "SpecialLevel"})
    EXPECT_TRUE(p.HasKey(zero) && p.GetInt(zero) == 0) << zero;
  EXPECT_TRUE(p.HasKey("TimePlayed") && p.GetInt("TimePlayed") == 0);
  EXPECT_TRUE(t.Game->GetApp().KeepScreenOn());
  EXPECT_EQ(t.Game->GetApp().TargetFrameRate(), 60);
  // Scene 1 is only noted as the one to load. The scene active a frame later is 3, so the change
  // passes through another scene first.
  EXPECT_EQ(LoadingScreenManager::Run(*t.Game).sceneToLoad, 1);
  t.Frames(1);
  EXPECT_EQ(t.Game->GetScenes().ActiveBuildIndex(), 3);
}

TEST_F(PreloaderTest, WritesOnlyTheMissingKeysInTableOrder) {
  t.Profile->SetInt("Currency", 500);
  t.Profile->SetString("UnlockedLevels", "1|0|0");
  t.Profile->SetString("Music", "loud");  // a key of the wrong type is present all the same
  t.Game->GetTrace().SetCapture(true);
  Boot();
  EXPECT_EQ(t.Profile->GetInt("Currency"), 500);
  EXPECT_EQ(t.Profile->GetString("UnlockedLevels"), "1|0|0");
  EXPECT_EQ(t.Profile->GetString("Music"), "loud");
  std::vector<std::string> written;
  for (const auto& e : t.Game->GetTrace().Events("profile")) written.push_back(e["key"]);
  // Built from the defaults table itself, so a changed order or a new default needs no edit here,
  // though the key count in the test above does.
  std::vector<std::string> expected;
  for (const auto& d : ProfileKeys::FirstRunDefaults())
    if (d.Key != "Currency" && d.Key != "UnlockedLevels" && d.Key != "Music")
      expected.push_back(d.Key);
  // These three are not in the table and are written after it, in this order.
  expected.push_back("TimePlayed");
  expected.push_back("SavedTime");
  expected.push_back("SavedTimeVIP");
  // The first three writes of this test came before the capture started.
  written.erase(written.begin(), written.begin() + 3);
  EXPECT_EQ(written, expected);
}
