// The game's ads: the banner by scene, the interstitial's life, and the battle's ad steps.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AdsClient.h"
#include "CommandLine.h"
#include "GameScripts.h"
#include "SceneObject.h"
#include "TestEngine.h"
#include "services/Admob.h"
#include "services/LoadingScreenManager.h"

namespace {

// AppID and the unit IDs are placeholder strings. SceenToRunBannerAds is 1, which is why the
// banner test expects scene 1 to bring the banner back.
const char* kAdmob = R"({"objects": [{"name": "Admob", "scripts": [{"class": "Admob", "fields": {
  "AppID": "app", "AndroidBannerAdUnitID": "banner", "AndroidInterstitialAdUnitID": "inter",
  "SceenToRunBannerAds": 1}}]}]})";
// Opened under any build index to change scene without adding objects, so a banner seen afterwards
// was carried over from the scene that booted Admob.
const char* kEmpty = R"({"objects": []})";

// gtest builds a new fixture for each test, so every test has its own engine and its trace counts
// start from nothing.
class AdmobTest : public ::testing::Test {
 protected:
  // The client is set before the scene opens, so the script's first requests already meet the
  // chosen fill mode. Instance is dereferenced unchecked, so it must be set by the end of that one
  // frame.
  Admob& Boot(AdsClient::Fill mode = AdsClient::Fill::Fill) {
    AdsClient::Settings s;
    s.Mode = mode;
    t.Game->SetAds(std::make_unique<AdsClient>(*t.Game, s));
    t.Open(kAdmob, 0);
    t.Frames(1);
    return *Admob::Run(*t.Game).Instance.Get();
  }
  // False both for a banner never created and for one that is hidden; a test that must tell them
  // apart looks for the object itself.
  bool BannerShown() {
    SceneObject* o = t.Find("AdBanner");
    return o && o->ActiveInHierarchy();
  }
  // Totals run from the start of the test, not from the last call: after one close and reload,
  // "requested" is 2.
  int Count(const char* kind, const char* action) {
    int n = 0;
    for (auto& e : t.Game->GetTrace().Events("ad"))
      if (e["kind"] == kind && e["action"] == action) ++n;
    return n;
  }
  TestEngine t{RegisterGameScripts, true};
};

}  // namespace

TEST_F(AdmobTest, TheBannerShowsInTheFirstSceneAndTheBannerSceneOnly) {
  Admob& ads = Boot();
  EXPECT_EQ(ads.Object().SceneId(), SceneManager::PersistentSceneId);
  EXPECT_TRUE(Admob::Run(*t.Game).AdmobLoaded);
  t.Frames(61);
  EXPECT_TRUE(BannerShown()) << "the first scene never hides it";
  struct Step {
    int Scene;
    bool Shown;
  };
  // Order matters, because scene 0 leaves the banner as it was: after scene 1 it stays shown,
  // after scene 2 it stays hidden.
  const Step steps[] = {{3, false}, {1, true}, {3, false}, {2, false}, {3, false},
                        {1, true},  {0, true}, {2, false}, {0, false}};
  for (const Step& s : steps) {
    t.Open(kEmpty, s.Scene);
    t.Frames(1);
    EXPECT_EQ(BannerShown(), s.Shown) << "scene " << s.Scene;
  }
  EXPECT_EQ(Count("banner", "requested"), 1) << "loaded once, then only hidden and shown";
}

TEST_F(AdmobTest, AClosedInterstitialIsFollowedByTheNextAtOnce) {
  Admob& ads = Boot();
  EXPECT_FALSE(ads.InterstitialReady);
  // The flag was still false after Boot's single frame, so the ad arrives somewhere within these
  // 61.
  t.Frames(61);
  ASSERT_TRUE(ads.InterstitialReady);
  ads.ShowInterstitialAd();
  AdsClient& client = t.Game->GetAds();
  ASSERT_TRUE(client.Covering());
  EXPECT_TRUE(ads.InterstitialReady) << "showing does not change the flag";
  // A second call while the ad covers the game must add no second "shown" event.
  ads.ShowInterstitialAd();
  EXPECT_EQ(Count("interstitial", "shown"), 1);

  client.CloseInterstitial();
  t.Frames(1);
  EXPECT_FALSE(ads.InterstitialReady);
  EXPECT_EQ(Count("interstitial", "requested"), 2) << "the next one is asked for at once";
  ads.ShowInterstitialAd();
  EXPECT_FALSE(client.Covering()) << "not loaded yet: nothing";
  t.Frames(61);
  EXPECT_TRUE(ads.InterstitialReady);
}

TEST_F(AdmobTest, AFailedInterstitialIsNotAskedForAgain) {
  Admob& ads = Boot(AdsClient::Fill::NoFill);
  // Nearly ten times the 61 frames a filled ad needs, so a retry would show up in the counts.
  t.Frames(600);
  EXPECT_FALSE(ads.InterstitialReady);
  EXPECT_EQ(Count("interstitial", "failed"), 1);
  EXPECT_EQ(Count("interstitial", "requested"), 1);
  EXPECT_FALSE(t.Find("AdBanner")) << "a banner that fails leaves nothing on screen";
}

TEST_F(AdmobTest, ABattleStartedBeforeTheAdLoadedSaysSo) {
  AdsClient::Settings s;
  s.Mode = AdsClient::Fill::Slow;
  t.Game->SetAds(std::make_unique<AdsClient>(*t.Game, s));
  t.Game->GetScenes().LoadScene(0);
  // Scene 0 moves on to scene 1 by itself. The cap of 600 frames turns a stall into a failed
  // assertion instead of an endless loop.
  for (int i = 0; i < 600 && t.Game->GetScenes().ActiveBuildIndex() != 1; ++i) t.Frames(1);
  ASSERT_EQ(t.Game->GetScenes().ActiveBuildIndex(), 1);
  LoadingScreenManager::LoadScene(t.Game->GetScenes(), 2);
  for (int i = 0; i < 600 && t.Game->GetScenes().ActiveBuildIndex() != 2; ++i) t.Frames(1);
  ASSERT_EQ(t.Game->GetScenes().ActiveBuildIndex(), 2);
  t.Frames(2);
  EXPECT_TRUE(t.Game->GetLog().HasLine("Interstitial Ad Not Ready"));
  EXPECT_FALSE(t.Game->GetAds().Covering());

  // Once it has loaded, the next battle opens behind it and waits.
  for (int i = 0; i < 600 && !Admob::Run(*t.Game).Instance->InterstitialReady; ++i) t.Frames(1);
  // Drops the line logged by the first battle, which would otherwise still be found by the check
  // below.
  t.Game->GetLog().ClearCaptured();
  LoadingScreenManager::LoadScene(t.Game->GetScenes(), 2);
  // Scene 2 is already active, so waiting for it alone would end at once. Waiting for scene 3,
  // which the load passes through, proves that the battle was really left.
  for (int i = 0; i < 600 && t.Game->GetScenes().ActiveBuildIndex() != 3; ++i) t.Frames(1);
  for (int i = 0; i < 600 && t.Game->GetScenes().ActiveBuildIndex() != 2; ++i) t.Frames(1);
  t.Frames(2);
  EXPECT_FALSE(t.Game->GetLog().HasLine("Interstitial Ad Not Ready"));
  EXPECT_TRUE(t.Game->GetAds().Covering());
  // Counted over both battles, so the first one showed no ad.
  EXPECT_EQ(Count("interstitial", "shown"), 1);
}

// Parse returns an error text, or nothing on success, hence EXPECT_FALSE for good input. Ads holds
// the flag as typed, while AdsMode() also settles the default.
TEST(AdsFlagTest, TakesTheFourFillSettingsAndNothingElse) {
  for (const char* mode : {"fill", "nofill", "slow", "off"}) {
    CommandLine c;
    EXPECT_FALSE(CommandLine::Parse({"--ads", mode}, c)) << mode;
    EXPECT_EQ(c.Ads, mode);
  }
  // Off only where nothing would ever close an interstitial: headless, with no replay and no bot.
  struct Default {
    std::vector<std::string> Flags;
    const char* Mode;
  };
  // "--battle" alone does not count as a bot, so that headless run stays "off". An explicit
  // "--ads" wins over the default, as "--headless --ads fill" shows.
  for (const Default& d :
       {Default{{}, "fill"}, Default{{"--headless"}, "off"},
        Default{{"--headless", "--battle", "1:4"}, "off"},
        Default{{"--headless", "--autoplay"}, "fill"},
        Default{{"--headless", "--replay", "in.jsonl"}, "fill"}, Default{{"--autoplay"}, "fill"},
        Default{{"--headless", "--ads", "nofill"}, "nofill"},
        Default{{"--headless", "--ads", "fill"}, "fill"}}) {
    CommandLine c;
    ASSERT_FALSE(CommandLine::Parse(d.Flags, c));
    EXPECT_EQ(c.AdsMode(), d.Mode) << ::testing::PrintToString(d.Flags);
  }
  // A missing value and an unknown one must give the same opening words.
  for (std::vector<std::string> bad : {std::vector<std::string>{"--ads"}, {"--ads", "none"}}) {
    CommandLine c;
    auto error = CommandLine::Parse(bad, c);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->rfind("--ads needs", 0), 0u) << *error;
  }
  EXPECT_NE(CommandLine::Usage().find("--ads A"), std::string::npos);
  // Matches the line break and the indent too, so rewrapping the usage text means changing this
  // string.
  EXPECT_NE(
      CommandLine::Usage().find("off is the\n                        default of a headless run"),
      std::string::npos);
}
