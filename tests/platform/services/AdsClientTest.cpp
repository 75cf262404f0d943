// The advertising client on this machine: fills, failures and latency, the banner's place and
// size, the interstitial's life, and the game waiting behind it.
#include <gtest/gtest.h>

#include <memory>

#include "AdsClient.h"
#include "RectLayout.h"
#include "SceneObject.h"
#include "TestEngine.h"

namespace {

class AdsClientTest : public ::testing::Test {
 protected:
  // Puts a client with the given fill mode into the game, opens an empty scene and then
  // initialises. The last step must come before anything is created, since a client that is not
  // initialised hands out no ads. The game owns the client, so the reference lasts only until
  // another one is set.
  AdsClient& Client(AdsClient::Fill mode) {
    AdsClient::Settings s;
    s.Mode = mode;
    t.Game->SetAds(std::make_unique<AdsClient>(*t.Game, s));
    t.Open(R"({"objects": []})", 1);
    AdsClient& ads = t.Game->GetAds();
    ads.Initialize("app");
    return ads;
  }
  // Keeps the order of the trace but drops ads of other kinds, so the whole life of a banner or an
  // interstitial can be compared as one list.
  std::vector<std::string> Actions(const char* kind) {
    std::vector<std::string> out;
    for (auto& e : t.Game->GetTrace().Events("ad"))
      if (e["kind"] == kind) out.push_back(e["action"]);
    return out;
  }
  // Converts at 60 frames a second. Adding 0.5 rounds to the nearest frame: a product such as 1.05
  // * 60 may come out just below 63, and the cast alone would then lose a frame.
  void Seconds(double s) { t.Frames(static_cast<int>(s * 60.0 + 0.5)); }

  TestEngine t{[](ScriptRegistry&) {}, true};
};

}  // namespace

// Height divided by density picks the step, and the step times the density is the result. 1920 at
// 3 is 640 units, which gives 50 units or 150 pixels. Exactly 400 still gets 32 and exactly 720
// still gets 50, so both bounds belong to the lower step.
TEST_F(AdsClientTest, SmartBannerHeightFollowsTheScreen) {
  struct Case {
    float ScreenHeight, Density, Want;
  };
  // 400 and 720 density-independent units are where a phone's client steps up.
  const Case cases[] = {{1920, 3, 150}, {1200, 3, 96}, {2400, 3, 270},
                        {2400, 2, 180}, {800, 2, 64},  {1440, 2, 100}};
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(AdsClient::SmartBannerHeight(c.ScreenHeight, c.Density), c.Want)
        << c.ScreenHeight << " at " << c.Density;
}

TEST_F(AdsClientTest, ABannerAppearsAcrossTheTopOnceLoadedAndHidesAndShows) {
  AdsClient& ads = Client(AdsClient::Fill::Fill);
  auto banner = ads.CreateBanner("unit", AdsClient::Size::SmartBanner(), AdsClient::Position::Top);
  ads.LoadBanner(banner, {});
  EXPECT_FALSE(ads.BannerVisible(banner)) << "loading";
  // 57 frames here and 6 more below bracket the load: not there after 0.95 s, there after 1.05 s.
  Seconds(0.95);
  EXPECT_FALSE(ads.BannerVisible(banner));
  Seconds(0.1);
  ASSERT_TRUE(ads.BannerVisible(banner));
  SceneObject* view = ads.BannerObject(banner);
  // The banner is not part of the scene that was opened but belongs to the persistent one.
  EXPECT_EQ(view->SceneId(), SceneManager::PersistentSceneId);
  const Rect r = view->FindChild("Banner")->GetComponent<RectLayout>()->ScreenRect();
  EXPECT_FLOAT_EQ(r.Min.x, 0.0f);
  EXPECT_FLOAT_EQ(r.Max.x, 1080.0f);
  // Screen y grows upwards, so touching 1920 means the top edge. The height of 150 is the one
  // SmartBannerHeight gives for 1920 at density 3.
  EXPECT_FLOAT_EQ(r.Max.y, 1920.0f);
  EXPECT_FLOAT_EQ(r.Size().y, 150.0f);

  ads.HideBanner(banner);
  EXPECT_FALSE(ads.BannerVisible(banner));
  EXPECT_FALSE(view->ActiveSelf());
  // Hiding a hidden banner must leave no second entry in the trace, which the list below checks.
  ads.HideBanner(banner);
  ads.ShowBanner(banner);
  EXPECT_TRUE(view->ActiveSelf());
  EXPECT_EQ(Actions("banner"),
            (std::vector<std::string>{"requested", "loaded", "shown", "hidden", "shown"}));

  // Hidden before it loads: it loads hidden.
  auto second = ads.CreateBanner("unit", AdsClient::Size::SmartBanner(), AdsClient::Position::Top);
  ads.LoadBanner(second, {});
  ads.HideBanner(second);
  Seconds(1.1);
  EXPECT_FALSE(ads.BannerVisible(second));
  ads.ShowBanner(second);
  EXPECT_TRUE(ads.BannerVisible(second));
  ads.DestroyBanner(second);
  t.Frames(1);
  EXPECT_FALSE(ads.BannerObject(second));
}

TEST_F(AdsClientTest, LoadsFollowTheFillSetting) {
  struct Case {
    AdsClient::Fill Mode;
    double NotYet, By;
    const char* Outcome;
  };
  const Case cases[] = {{AdsClient::Fill::Fill, 0.9, 1.05, "loaded"},
                        {AdsClient::Fill::NoFill, 0.9, 1.05, "failed"},
                        {AdsClient::Fill::Slow, 4.9, 5.05, "loaded"},
                        {AdsClient::Fill::Off, 0, 30, nullptr}};
  // Each mode gets an engine of its own, so the clocks and ads of one case cannot affect another.
  for (const Case& c : cases) {
    TestEngine e{[](ScriptRegistry&) {}, true};
    AdsClient::Settings s;
    s.Mode = c.Mode;
    e.Game->SetAds(std::make_unique<AdsClient>(*e.Game, s));
    e.Open(R"({"objects": []})", 1);
    AdsClient& ads = e.Game->GetAds();
    ads.Initialize("app");
    auto ad = ads.CreateInterstitial("unit");
    int loaded = 0, failed = 0;
    ads.OnLoaded(ad, [&] { ++loaded; });
    ads.OnFailed(ad, [&] { ++failed; });
    ads.LoadInterstitial(ad, {});
    auto banner =
        ads.CreateBanner("unit", AdsClient::Size::SmartBanner(), AdsClient::Position::Top);
    ads.LoadBanner(banner, {});
    EXPECT_EQ(loaded + failed, 0) << "never inside the call";
    e.Frames(static_cast<int>(c.NotYet * 60));
    EXPECT_EQ(loaded + failed, 0);
    // The extra frame makes up for the cast cutting off fractions: 5.05 - 4.9 may come out
    // slightly under 0.15, and 9 frames would become 8.
    e.Frames(static_cast<int>((c.By - c.NotYet) * 60 + 1));
    // With Off the outcome is null, so neither callback may run even after 30 seconds. Silence is
    // different from NoFill, which reports a failure.
    const bool fills = c.Outcome && std::string(c.Outcome) == "loaded";
    EXPECT_EQ(loaded, fills ? 1 : 0) << static_cast<int>(c.Mode);
    EXPECT_EQ(failed, c.Outcome && !fills ? 1 : 0) << static_cast<int>(c.Mode);
    EXPECT_EQ(ads.IsLoaded(ad), fills);
    EXPECT_EQ(ads.BannerVisible(banner), fills);
  }
}

TEST_F(AdsClientTest, AnInterstitialCoversTheGameUntilThePlayerClosesIt) {
  AdsClient& ads = Client(AdsClient::Fill::Fill);
  // Before initialising nothing is made.
  AdsClient fresh(*t.Game, {});
  EXPECT_EQ(fresh.CreateInterstitial("unit"), 0u);

  auto ad = ads.CreateInterstitial("unit");
  int closed = 0;
  ads.OnClosed(ad, [&] { ++closed; });
  // Showing too early must have no effect, then or later: the list at the end has no entry for it.
  ads.ShowInterstitial(ad);
  EXPECT_FALSE(ads.Covering()) << "not loaded: nothing to show";
  ads.LoadInterstitial(ad, {});
  Seconds(1.05);
  ASSERT_TRUE(ads.IsLoaded(ad));
  ads.ShowInterstitial(ad);
  ASSERT_TRUE(ads.Covering());
  EXPECT_FALSE(ads.IsLoaded(ad)) << "an ad shows once";

  // The game waits behind it: no game time passes.
  const double gameTime = t.Game->GetTime().GameTime;
  // Frames still run while the ad covers the game, which is what lets it receive the click below;
  // only the game's clock stands still.
  Seconds(2);
  EXPECT_EQ(t.Game->GetTime().GameTime, gameTime);
  EXPECT_EQ(closed, 0);

  // The close button.
  SceneObject* close = ads.InterstitialObject()->FindChild("Close");
  const Vector2 at = close->GetComponent<RectLayout>()->ScreenRect().Center();
  // A click takes two frames, one with the pointer down on the button and one with it up at the
  // same place.
  t.Game->GetInput().SetPointer(true, at);
  t.Frames(1);
  t.Game->GetInput().SetPointer(false, at);
  t.Frames(1);
  EXPECT_FALSE(ads.Covering());
  EXPECT_EQ(closed, 0) << "the event comes on the next frame";
  t.Frames(1);
  EXPECT_EQ(closed, 1);
  EXPECT_GT(t.Game->GetTime().GameTime, gameTime);

  // The back key closes the next one, and the game never sees the press.
  auto next = ads.CreateInterstitial("unit");
  ads.OnClosed(next, [&] { ++closed; });
  ads.LoadInterstitial(next, {});
  Seconds(1.05);
  ads.ShowInterstitial(next);
  ASSERT_TRUE(ads.Covering());
  // This one press is used up by closing the ad. It stays hidden from the game while it is held,
  // through the next frame too, and only the release at SetBack(false) lets a later press through.
  t.Game->GetInput().SetBack(true);
  t.Frames(1);
  EXPECT_FALSE(ads.Covering());
  EXPECT_FALSE(t.Game->GetInput().BackHeld());
  t.Game->GetInput().SetBack(true);  // still held, as a window reports it
  t.Frames(1);
  EXPECT_FALSE(t.Game->GetInput().BackHeld());
  t.Game->GetInput().SetBack(false);
  t.Frames(1);
  t.Game->GetInput().SetBack(true);
  t.Frames(1);
  EXPECT_TRUE(t.Game->GetInput().BackHeld()) << "a new press belongs to the game";
  EXPECT_EQ(closed, 2);
  EXPECT_EQ(Actions("interstitial"),
            (std::vector<std::string>{"requested", "loaded", "shown", "closed", "requested",
                                      "loaded", "shown", "closed"}));
}
