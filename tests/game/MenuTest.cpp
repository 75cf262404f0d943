// The garage on its real scene, driven as a player drives it: presses at the centre of widgets,
// found by their object paths, through the input layer.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "AdsClient.h"
#include "App.h"
#include "AudioSource.h"
#include "BattleTesting.h"
#include "Button.h"
#include "GameScripts.h"
#include "Image.h"
#include "Input.h"
#include "Rect.h"
#include "RectLayout.h"
#include "SceneObject.h"
#include "ScriptClass.h"
#include "Slider.h"
#include "TestEngine.h"
#include "Text.h"
#include "battle/CombatFormulas.h"
#include "menu/GarageCars.h"
#include "menu/GarageStats.h"
#include "menu/Menu.h"
#include "profile/ProfileKeys.h"
#include "profile/ShotKinds.h"
#include "services/LoadingScreenManager.h"

namespace {

// The tint that marks a widget as selected, owned or affordable. It is compared exactly, so a
// widget with any other tint counts as not selected.
const Color kSelected{1, 1, 1, 1};

// The position in this list is the page number the tests use: 3 is the armory, 5 the level select.
// Changing the order changes what Page() returns.
const char* const kPages[] = {"CarPage",    "ShopPage",   "OptionsPage",
                              "ArmoryPage", "BoostsPage", "LevelSelectPage"};
// In the order of the pages, so that tab and page share a number. The level select has no tab,
// which is why there are five names here and six above.
const char* const kTabs[] = {"CarTab", "ShopTab", "OptionsTab", "ArmoryTab", "BoostsTab"};

// Opens the menu scene on a prepared profile and works it through the pointer, so that layout, hit
// testing and button bindings are tested along with the menu's own code. Tests press a path, then
// read back the profile, the widgets, the trace or the log. Obj reaches hidden objects too,
// whereas Shown asks whether the player can see them.
class Garage {
 public:
  // The first-run defaults go in first and `before` second, so what a test sets has the last word.
  // Both come before the scene loads, because the menu decides some things as it opens, such as
  // whether to show the rate prompt.
  explicit Garage(const std::function<void(ProfileStore&)>& before = {}) {
    ProfileKeys::WriteFirstRunDefaults(*t.Profile);
    if (before) before(*t.Profile);
    t.Game->GetScenes().LoadScene(1);
    t.Frames(2);
  }

  /// Any object of the menu by path, shown or hidden.
  SceneObject* Obj(const std::string& path) {
    // The first part of the path is looked up by the engine's Find, which passes over hidden
    // objects, and the rest by FindChild, which reaches them. "Canvas/PopUp/Window2" is thus found
    // as "PopUp/Window2" under the canvas even while closed. A path without a slash names the top
    // object itself.
    const size_t slash = path.find('/');
    SceneObject* top = t.Find(path.substr(0, slash));
    if (!top || slash == std::string::npos) return top;
    return top->FindChild(path.substr(slash + 1));
  }
  // An object under a hidden parent counts as hidden. So does a path that leads nowhere, which
  // means that an expectation of "not shown" cannot tell a closed widget from a misspelt path.
  bool Shown(const std::string& path) {
    SceneObject* o = Obj(path);
    return o && o->ActiveInHierarchy();
  }
  /// A press and a release at the widget's centre, as a finger gives them.
  void Press(const std::string& path) {
    // A failed assertion here leaves Press but not the test that called it, so further failures
    // may follow from this first one.
    SceneObject* o = Obj(path);
    ASSERT_TRUE(o && o->ActiveInHierarchy()) << path << " is not on screen";
    Vector2 at = o->GetComponent<RectLayout>()->ScreenRect().Center();
    // Press and release each get a frame of their own, since input is read once a frame and a
    // click needs both. The press goes to a point on the screen and not to the object, so a widget
    // lying on top at that point takes it.
    t.Game->GetInput().SetPointer(true, at);
    t.Frames(1);
    t.Game->GetInput().SetPointer(false, at);
    t.Frames(1);
  }
  // This and the readers below use the object unchecked, so the path must exist and carry the
  // component asked for. It need not be shown.
  Color Tint(const std::string& path) { return Obj(path)->GetComponent<Image>()->Color; }
  bool Selected(const std::string& path) { return Tint(path) == kSelected; }
  std::string TextOf(const std::string& path) { return Obj(path)->GetComponent<Text>()->Value; }
  int Get(const std::string& key) { return t.Profile->GetInt(key); }
  void Set(const std::string& key, int value) { t.Profile->SetInt(key, value); }
  // The number of the page on screen, or -1 if there is none. The loop runs on after a hit so that
  // a second open page is reported as a failure.
  int Page() {
    int shown = -1;
    for (int p = 0; p < 6; ++p)
      if (Shown(std::string("Canvas/Pages/") + kPages[p])) {
        EXPECT_EQ(shown, -1) << "two pages at once";
        shown = p;
      }
    return shown;
  }
  /// The pop-up window that shows; -1 for none, 5 for the backdrop alone.
  int PopUpShown() {
    if (!Shown("Canvas/PopUp")) return -1;
    // Starting at 5 gives the backdrop without a window its answer. In the tests below window 1 is
    // the projectile choice, 2 the car purchase, 3 the stat points, 4 the unlocking of guns and
    // projectiles and 6 the exit question.
    int shown = 5;
    for (int w = 0; w < 7; ++w)
      if (Shown("Canvas/PopUp/Window" + std::to_string(w))) shown = w;
    return shown;
  }
  // Counts the captured lines that contain the text anywhere, so a test can ask for "exactly once"
  // and not just for "present".
  size_t LogLines(const std::string& text) {
    size_t n = 0;
    for (const auto& l : t.Game->GetLog().Captured())
      if (l.Text.find(text) != std::string::npos) ++n;
    return n;
  }

  TestEngine t{RegisterGameScripts, true};
};

// Prefixes for paths, built from one another and therefore defined in this order: within one
// source file such strings are initialised from top to bottom. They end in a slash except the
// last, which takes the window's number directly.
const std::string kPage = "Canvas/Pages/";
const std::string kShop = kPage + "ShopPage/";
const std::string kArmory = kPage + "ArmoryPage/";
const std::string kBoosts = kPage + "BoostsPage/";
const std::string kLevels = kPage + "LevelSelectPage/";
const std::string kWindow = "Canvas/PopUp/Window";

// ---------------------------------------------------------------- shell

TEST(MenuShell, OpensOnTheArmoryWithItsTabSelectedAndNoPopUp) {
  Garage g;
  EXPECT_EQ(g.Page(), 3);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(g.Selected(std::string("Canvas/TabBar/") + kTabs[i]), i == 3) << kTabs[i];
  EXPECT_EQ(g.PopUpShown(), -1);
}

TEST(MenuShell, TabsSwitchPagesAndTheLevelSelectBackGoesToTheCarPage) {
  Garage g;
  // The shop comes last on purpose: Play is then pressed from there, and the way back leads to the
  // car page, which a menu that returned to the previous page would not do.
  const std::pair<const char*, int> presses[] = {{"Canvas/TabBar/ShopTab", 1},
                                                 {"Canvas/TabBar/OptionsTab", 2},
                                                 {"Canvas/TabBar/BoostsTab", 4},
                                                 {"Canvas/TabBar/CarTab", 0},
                                                 {"Canvas/TabBar/ShopTab", 1}};
  auto* click = g.Obj("Effects")->GetComponent<AudioSource>();
  EXPECT_FALSE(click->IsPlaying());
  for (auto [path, page] : presses) {
    g.Press(path);
    EXPECT_EQ(g.Page(), page) << path;
  }
  EXPECT_TRUE(click->IsPlaying()) << "buttons click";
  g.Press(kShop + "PlayButton");
  EXPECT_EQ(g.Page(), 5);
  // The level select belongs to no tab, so opening it must also clear the mark of the tab it was
  // opened from.
  for (const char* tab : kTabs) EXPECT_FALSE(g.Selected(std::string("Canvas/TabBar/") + tab));
  g.Press(kLevels + "BackButton");
  EXPECT_EQ(g.Page(), 0) << "back from the level select is the car page, not the shop";
  auto pages = g.t.Game->GetTrace().Events("menu_page");
  ASSERT_FALSE(pages.empty());
  EXPECT_EQ(pages.back()["page"], 0);
}

TEST(MenuShell, HoldingTheBackKeyKeepsTheExitQuestionUp) {
  Garage g;
  g.t.Game->GetInput().SetBack(true);
  g.t.Frames(1);
  EXPECT_EQ(g.PopUpShown(), 6);
  // The key is down during both frames of this press, so the question is up when Press returns
  // whatever the answer did.
  g.Press(kWindow + "6/NoButton");
  EXPECT_EQ(g.PopUpShown(), 6) << "the key is still down";
  g.t.Game->GetInput().SetBack(false);
  // A frame with the key up comes first; the answer that follows is then no longer overruled.
  g.t.Frames(1);
  g.Press(kWindow + "6/NoButton");
  EXPECT_EQ(g.PopUpShown(), -1);
  EXPECT_FALSE(g.t.Game->GetApp().QuitRequested());
}

TEST(MenuShell, QuitIsOnlyThroughTheExitQuestion) {
  Garage g;
  g.Press("Canvas/TabBar/OptionsTab");
  g.Press(kPage + "OptionsPage/ExitButton");
  EXPECT_EQ(g.PopUpShown(), 6);
  EXPECT_FALSE(g.t.Game->GetApp().QuitRequested());
  g.Press(kWindow + "6/YesButton");
  EXPECT_TRUE(g.t.Game->GetApp().QuitRequested());
}

TEST(MenuShell, TopBarShowsThePlainBalances) {
  // Zero, negative numbers and the largest int: the bar has to print them as they are, without the
  // thousands separators that the prices in the purchase window carry.
  const std::pair<int, int> cases[] = {{0, 12}, {-5, 2147483647}, {123456, -1}};
  for (const auto& [currencyBalance, gemsBalance] : cases) {
    // (Named again: clang 14 cannot capture a structured binding.)
    const int currency = currencyBalance, gems = gemsBalance;
    Garage g([&](ProfileStore& p) {
      p.SetInt("Currency", currency);
      p.SetInt("Gems", gems);
    });
    EXPECT_EQ(g.TextOf("Canvas/TopBar/CurrencyText"), std::to_string(currency));
    EXPECT_EQ(g.TextOf("Canvas/TopBar/GemsText"), std::to_string(gems));
  }
}

TEST(MenuShell, MusicToggleAndSlidersFollowTheProfile) {
  Garage g([](ProfileStore& p) {
    p.SetFloat("MusicVolume", 0.25f);
    p.SetFloat("EffectsVolume", 0.5f);
    p.SetInt("Effects", 0);
  });
  const std::string options = kPage + "OptionsPage/";
  g.Press("Canvas/TabBar/OptionsTab");
  auto* music = g.Obj(options + "MusicRow/MusicSlider")->GetComponent<Slider>();
  EXPECT_FLOAT_EQ(music->Value(), 0.25f);
  EXPECT_FLOAT_EQ(g.Obj(options + "EffectsRow/EffectsSlider")->GetComponent<Slider>()->Value(),
                  0.5f);
  EXPECT_TRUE(g.Shown(options + "MusicRow/MusicSwitch/MusicCheck"));
  EXPECT_FALSE(g.Shown(options + "EffectsRow/EffectsSwitch/EffectsCheck"));
  EXPECT_FALSE(g.Obj(options + "EffectsRow/EffectsSlider")->GetComponent<Slider>()->Interactable)
      << "effects are off";
  // The test leaves the "Music" key to the first-run defaults, which have it on. The first press
  // therefore switches it off and the second on again, and the check mark and the slider's
  // usability must follow each time.
  for (int press = 1; press <= 2; ++press) {
    g.Press(options + "MusicRow/MusicSwitch");
    const bool on = press == 2;
    EXPECT_EQ(g.Get("Music"), on ? 1 : 0);
    EXPECT_EQ(g.Shown(options + "MusicRow/MusicSwitch/MusicCheck"), on);
    EXPECT_EQ(music->Interactable, on);
  }
  // No frame runs between this and the check, so the slider's own change must reach the profile at
  // once.
  music->SetValue(0.75f);
  EXPECT_FLOAT_EQ(g.t.Profile->GetFloat("MusicVolume"), 0.75f);
}

// The top bar and the page are drawn from the profile: redrawn when it or the page changed, and
// left as they are while nothing did. A text marked stale shows which.
TEST(MenuShell, TheTopBarAndThePageAreRedrawnWhenTheProfileOrThePageChanged) {
  Garage g([](ProfileStore& p) { p.SetInt("StatsToSpend", 3); });
  g.Press("Canvas/TabBar/CarTab");
  Text* points = g.Obj(kPage + "CarPage/StatsText")->GetComponent<Text>();
  Text* currency = g.Obj("Canvas/TopBar/CurrencyText")->GetComponent<Text>();
  struct Case {
    const char* Name;
    std::function<void()> Change;
    bool Redrawn;
  };
  // The cases run in one garage and build on each other: the points are still 3 when they are set
  // to 3 again, and only then go to 4. The menu does not ask which key changed, so even a value
  // that neither text shows leads to a redraw.
  const Case cases[] = {
      {"nothing", [] {}, false},
      {"a key set to the value it holds", [&] { g.Set("StatsToSpend", 3); }, false},
      {"a value the page shows", [&] { g.Set("StatsToSpend", 4); }, true},
      {"a value the top bar shows", [&] { g.Set("Currency", 77); }, true},
      {"a value neither shows", [&] { g.Set("RateGameCounter", 2); }, true},
      {"another page and back",
       [&] {
         g.Press("Canvas/TabBar/ShopTab");
         g.Press("Canvas/TabBar/CarTab");
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The menu does not know of this text, so it stays until the next redraw. That makes a redraw
    // visible even where the value shown is the same as before.
    points->Value = currency->Value = "stale";
    c.Change();
    g.t.Frames(3);
    if (c.Redrawn) {
      EXPECT_EQ(points->Value, "Stat points to spend: " + std::to_string(g.Get("StatsToSpend")));
      EXPECT_EQ(currency->Value, std::to_string(g.Get("Currency")));
    } else {
      EXPECT_EQ(points->Value, "stale");
      EXPECT_EQ(currency->Value, "stale");
    }
  }
}

// ---------------------------------------------------------------- car and stats

TEST(MenuCar, StatPointsGoIntoStatsUpToTheLimit) {
  struct Case {
    int points, speed, presses, wantSpeed, wantPoints;
  };
  // A stat ends at 50, and a press beyond that costs nothing: from 49 with 3 points, two presses
  // give 50 and leave 2 points. From 10 with 2 points the third press finds none left, so three
  // presses give 12.
  const Case cases[] = {{0, 0, 1, 0, 0}, {3, 49, 1, 50, 2}, {3, 49, 2, 50, 2}, {2, 10, 3, 12, 0}};
  for (const Case& c : cases) {
    Garage g([&](ProfileStore& p) {
      p.SetInt("StatsToSpend", c.points);
      p.SetInt("Speed", c.speed);
    });
    g.Press("Canvas/TabBar/CarTab");
    for (int i = 0; i < c.presses; ++i) g.Press(kPage + "CarPage/StatSpeed/AddButton");
    EXPECT_EQ(g.Get("Speed"), c.wantSpeed) << c.points << "/" << c.speed;
    EXPECT_EQ(g.Get("StatsToSpend"), c.wantPoints);
    const std::string row = kPage + "CarPage/StatSpeed/";
    // 50 points make a full bar, so each is worth 2 percent: 12 points read "24%" and fill 0.24 of
    // the bar.
    EXPECT_EQ(g.TextOf(row + "Percent"), std::to_string(c.wantSpeed * 2) + "%");
    EXPECT_FLOAT_EQ(g.Obj(row + "Bar/Fill")->GetComponent<Image>()->FillAmount,
                    static_cast<float>(c.wantSpeed) / 50.0f);
    auto* line = g.Obj(kPage + "CarPage/StatsText")->GetComponent<Text>();
    EXPECT_EQ(line->Value, "Stat points to spend: " + std::to_string(c.wantPoints));
    EXPECT_EQ(line->Color, c.wantPoints >= 1 ? (Color{0, 1, 0, 1}) : (Color{1, 0, 0, 1}));
    // The button's tint follows the points left and not the stat: with the stat at 50 and 2 points
    // over it still looks available.
    EXPECT_EQ(g.Selected(row + "AddButton"), c.wantPoints > 0);
  }
}

TEST(MenuCar, ArmorThirteenShowsTwentySixPercent) {
  Garage g([](ProfileStore& p) { p.SetInt("Armor", 13); });
  g.Press("Canvas/TabBar/CarTab");
  EXPECT_EQ(g.TextOf(kPage + "CarPage/StatArmor/Percent"), "26%");
  EXPECT_FLOAT_EQ(g.Obj(kPage + "CarPage/StatArmor/Bar/Fill")->GetComponent<Image>()->FillAmount,
                  0.26f);
}

// ---------------------------------------------------------------- shop

TEST(MenuShop, AFreshProfileShowsCarZeroInUseAndNothingAffordable) {
  Garage g;
  g.Press("Canvas/TabBar/ShopTab");
  EXPECT_TRUE(g.Shown(kShop + "Car0/Check"));
  for (int c = 1; c <= 2; ++c) {
    const std::string car = kShop + "Car" + std::to_string(c);
    EXPECT_FALSE(g.Selected(car));
    EXPECT_TRUE(g.Shown(car + "/Price"));
    EXPECT_FALSE(g.Shown(car + "/Check"));
  }
  for (int o = 0; o < 3; ++o) EXPECT_FALSE(g.Selected(kShop + "Offer" + std::to_string(o)));
  EXPECT_FALSE(g.Selected(kShop + "Trade"));
  // Each tier has a mark for on and one for off. Both are checked, so a page showing the two
  // together or neither fails.
  const std::string vip = kShop + "Membership/";
  EXPECT_TRUE(g.Shown(vip + "Tier1Off"));
  EXPECT_FALSE(g.Shown(vip + "Tier1On"));
  EXPECT_TRUE(g.Shown(vip + "Tier2Off"));
  EXPECT_FALSE(g.Shown(vip + "Tier2On"));
}

TEST(MenuShop, BuyingACarThenPuttingItInUse) {
  // Exactly the price of car 1, so the test also covers the edge where a balance equal to the
  // price is enough and goes down to 0.
  Garage g([](ProfileStore& p) { p.SetInt("Gems", 500); });
  g.Press("Canvas/TabBar/ShopTab");
  EXPECT_TRUE(g.Selected(kShop + "Car1"));
  g.Press(kShop + "Car1");
  ASSERT_EQ(g.PopUpShown(), 2);
  EXPECT_EQ(g.TextOf(kWindow + "2/PriceLine/Text"), "Purchase for 500 ");
  EXPECT_EQ(g.Obj(kWindow + "2/CarImage")->GetComponent<Image>()->Picture.Name, "car1_side");
  g.Press(kWindow + "2/YesButton");
  EXPECT_EQ(g.PopUpShown(), -1);
  EXPECT_EQ(g.Get("Gems"), 0);
  // "Car1" records that the car is owned, and "Cars" holds the number of the one in use. The
  // second press on an owned car changes "Cars" without a question.
  EXPECT_EQ(g.Get("Car1"), 1);
  EXPECT_EQ(g.Get("Cars"), 0) << "buying does not put the car in use";
  EXPECT_FALSE(g.Shown(kShop + "Car1/Price"));
  g.Press(kShop + "Car1");
  EXPECT_EQ(g.Get("Cars"), 1);
  EXPECT_EQ(g.PopUpShown(), -1);
  EXPECT_TRUE(g.Shown(kShop + "Car1/Check"));
  EXPECT_FALSE(g.Shown(kShop + "Car0/Check"));
  auto buys = g.t.Game->GetTrace().Events("purchase");
  // One event after two presses on the car: putting an owned car in use is not a purchase. The
  // event carries the balance after payment.
  ASSERT_EQ(buys.size(), 1u);
  EXPECT_EQ(buys[0]["item"], "car1");
  EXPECT_EQ(buys[0]["gems"], 0);
}

TEST(MenuShop, AnUnaffordableCarDoesNothingAndYesTestsAgain) {
  // Enough for car 1 at 500 but not for car 2, so one profile gives a refusal and a purchase
  // window.
  Garage g([](ProfileStore& p) { p.SetInt("Gems", 749); });
  g.Press("Canvas/TabBar/ShopTab");
  EXPECT_FALSE(g.Selected(kShop + "Car2"));
  g.Press(kShop + "Car2");
  EXPECT_EQ(g.PopUpShown(), -1);
  g.Press(kShop + "Car1");
  ASSERT_EQ(g.PopUpShown(), 2);
  // The window was opened with enough gems, so Yes has to test the balance again. A refused car
  // purchase leaves its window open, unlike the unlocking window, which closes and gives way to
  // the shop.
  g.Set("Gems", 100);  // spent elsewhere (a restore) while the question was up
  g.Press(kWindow + "2/YesButton");
  EXPECT_EQ(g.Get("Gems"), 100);
  EXPECT_EQ(g.Get("Car1"), 0);
  EXPECT_EQ(g.PopUpShown(), 2);
  g.Press(kWindow + "2/NoButton");
  EXPECT_EQ(g.PopUpShown(), -1);
}

TEST(MenuShop, StatPointOffersAndTheTrade) {
  // The coins cover two offers exactly: 10,000 for 5 points and 2,500 for 1 point leave 0 coins
  // and 6 points.
  Garage g([](ProfileStore& p) {
    p.SetInt("Currency", 12500);
    p.SetInt("Gems", 250);
  });
  g.Press("Canvas/TabBar/ShopTab");
  g.Press(kShop + "Offer1");
  ASSERT_EQ(g.PopUpShown(), 3);
  EXPECT_EQ(g.TextOf(kWindow + "3/Title"), "Buy 5 Stat Point");
  EXPECT_EQ(g.TextOf(kWindow + "3/Text"), "10,000 ");
  g.Press(kWindow + "3/YesButton");
  g.Press(kShop + "Offer0");
  EXPECT_EQ(g.TextOf(kWindow + "3/Text"), "2,500 ");
  g.Press(kWindow + "3/YesButton");
  EXPECT_EQ(g.Get("Currency"), 0);
  EXPECT_EQ(g.Get("StatsToSpend"), 6);
  g.Press(kShop + "Offer0");
  EXPECT_EQ(g.PopUpShown(), -1) << "an offer the player cannot afford does nothing";
  g.Press(kShop + "Offer2");
  EXPECT_EQ(g.TextOf(kWindow + "3/Title"), "Buy 10 Stat Point");
  EXPECT_EQ(g.Obj(kWindow + "3/Icon")->GetComponent<Image>()->Picture.Name, "icon_gem");
  g.Press(kWindow + "3/YesButton");
  // The third offer is paid in gems: 250 - 200 = 50, and its 10 points bring the total to 16. Two
  // trades of 25 gems for 2,500 coins then use up the 50, so the third press finds nothing to
  // trade.
  EXPECT_EQ(g.Get("Gems"), 50);
  EXPECT_EQ(g.Get("StatsToSpend"), 16);
  g.Press(kShop + "Trade");
  g.Press(kShop + "Trade");
  EXPECT_EQ(g.Get("Gems"), 0);
  EXPECT_EQ(g.Get("Currency"), 5000);
  g.Press(kShop + "Trade");
  EXPECT_EQ(g.Get("Currency"), 5000) << "24 or fewer gems trade nothing";
}

TEST(MenuShop, MembershipMarksFollowTheTiers) {
  // The second tier without the first: tier 1 keeps its off mark, so each tier is read on its own
  // and the higher does not imply the lower.
  Garage g([](ProfileStore& p) { p.SetInt("VIP2", 1); });
  g.Press("Canvas/TabBar/ShopTab");
  EXPECT_TRUE(g.Shown(kShop + "Membership/Tier1Off"));
  EXPECT_FALSE(g.Shown(kShop + "Membership/Tier2Off"));
  EXPECT_TRUE(g.Shown(kShop + "Membership/Tier2On"));
}

// ---------------------------------------------------------------- armory

TEST(MenuArmory, AFreshProfileShowsTwoGunsAndTheFirstKindOnOffer) {
  Garage g;
  for (int s = 0; s < 6; ++s) {
    const std::string slot = kArmory + "GunSlots/Gun" + std::to_string(s) + "/Image";
    EXPECT_EQ(g.Selected(slot), s < 2) << s;
    auto* icon = g.Obj(slot + "/Icon")->GetComponent<Image>();
    // The image is switched off and not the object, because the price text hangs below the icon
    // and would vanish with a hidden parent. The padlock and price of a projectile are built the
    // same way, so Enabled and Shown are different questions here.
    EXPECT_EQ(icon->Enabled, s < 2);
    if (s < 2) {
      EXPECT_EQ(icon->Picture.Name, "shot_player0");
    }
  }
  const std::string kind1 = kArmory + "Projectile1/Image/LockedImage";
  EXPECT_FALSE(g.Obj(kind1)->GetComponent<Image>()->Enabled) << "the price shows, not the padlock";
  EXPECT_TRUE(g.Shown(kind1 + "/Text"));
  // Kinds 2 to 5 are not on offer yet, as each waits for the one before it: they show the padlock
  // and no price.
  for (int k = 2; k < 6; ++k) {
    const std::string p = kArmory + "Projectile" + std::to_string(k);
    EXPECT_FALSE(g.Selected(p));
    EXPECT_FALSE(g.Shown(p + "/Image/LockedImage/Text"));
    EXPECT_TRUE(g.Obj(p + "/Image/LockedImage")->GetComponent<Image>()->Enabled);
  }
}

TEST(MenuArmory, BuyingAGunSlot) {
  // One gem short of the slot's price of 100, then exactly 100: first the press leads to the shop,
  // then it opens the question and the purchase leaves 0.
  Garage g([](ProfileStore& p) { p.SetInt("Gems", 99); });
  g.Press(kArmory + "GunSlots/Gun2");
  EXPECT_EQ(g.Page(), 1) << "short of gems: the shop";
  g.Set("Gems", 100);
  g.Press("Canvas/TabBar/ArmoryTab");
  g.Press(kArmory + "GunSlots/Gun2");
  ASSERT_EQ(g.PopUpShown(), 4);
  EXPECT_EQ(g.TextOf(kWindow + "4/Question"), "Unlock Gun?");
  EXPECT_EQ(g.TextOf(kWindow + "4/Text"), "100");
  g.Press(kWindow + "4/YesButton");
  EXPECT_EQ(g.Get("Gems"), 0);
  EXPECT_EQ(g.Get("Gun2"), 1);
  EXPECT_EQ(g.PopUpShown(), -1);
  EXPECT_FALSE(g.Shown(kArmory + "GunSlots/Gun2/Image/Icon/PriceText"));
  EXPECT_TRUE(g.Selected(kArmory + "GunSlots/Gun2/Image"));
}

TEST(MenuArmory, ProjectileKindsAreBoughtInOrder) {
  Garage g([](ProfileStore& p) { p.SetInt("Gems", 600); });
  // Kind 3 is pressed before its turn. Nothing may happen, not even the jump to the shop that a
  // shortage of gems would cause, hence the check that the armory is still open.
  g.Press(kArmory + "Projectile3");
  EXPECT_EQ(g.PopUpShown(), -1);
  EXPECT_EQ(g.Page(), 3);
  g.Press(kArmory + "Projectile1");
  ASSERT_EQ(g.PopUpShown(), 4);
  EXPECT_EQ(g.TextOf(kWindow + "4/Question"), "Unlock Penetrator?");
  EXPECT_EQ(g.TextOf(kWindow + "4/Text"), "25");
  g.Press(kWindow + "4/YesButton");
  EXPECT_EQ(g.Get("Projectile1"), 1);
  EXPECT_EQ(g.Get("Gems"), 575);
  // A kind can be bought once. Its button goes dead afterwards, so a second press can neither ask
  // nor charge again.
  EXPECT_FALSE(g.Obj(kArmory + "Projectile1")->GetComponent<Button>()->Interactable);
  EXPECT_FALSE(g.Shown(kArmory + "Projectile1/Image/LockedImage"));
}

TEST(MenuArmory, AYesAfterTheGemsWentElsewhereNeverGoesBelowZero) {
  Garage g([](ProfileStore& p) { p.SetInt("Gems", 250); });
  g.Press(kArmory + "GunSlots/Gun4");
  ASSERT_EQ(g.PopUpShown(), 4);
  // The gems go while the question is open, so Yes must test the balance again: 10 - 200 or the
  // like would put the profile below zero.
  g.Set("Gems", 10);
  g.Press(kWindow + "4/YesButton");
  EXPECT_EQ(g.Get("Gems"), 10);
  EXPECT_EQ(g.Get("Gun4"), 0);
  EXPECT_EQ(g.PopUpShown(), -1);
  EXPECT_EQ(g.Page(), 1) << "as the slot's button does when gems are short";
}

TEST(MenuArmory, TheProjectileChoiceOffersWhatAtMostOneGunFires) {
  // Slot 3 fires kind 2 and the other five fire kind 0. A kind is offered while at most one slot
  // fires it, whether that gun is owned or not: kind 0 with five is left out, kind 1 with none and
  // kind 2 with one are offered.
  Garage g([](ProfileStore& p) {
    p.SetInt("Projectile1", 1);
    p.SetInt("Projectile2", 1);
    p.SetInt("ProjectileForGun3", 2);
  });
  g.Press(kArmory + "GunSlots/Gun1");
  ASSERT_EQ(g.PopUpShown(), 1);
  const std::string b = kWindow + "1/Buttons/Projectile";
  EXPECT_FALSE(g.Shown(b + "0")) << "five slots fire kind 0";
  EXPECT_TRUE(g.Shown(b + "1"));
  EXPECT_FALSE(g.Shown(b + "1/Image/LockedImage"));
  EXPECT_TRUE(g.Shown(b + "2")) << "only one slot fires kind 2";
  // Kinds not yet bought are shown but cannot be pressed, whereas a kind in use by too many slots
  // is hidden altogether.
  for (int k = 3; k < 6; ++k) {
    EXPECT_TRUE(g.Shown(b + std::to_string(k)));
    EXPECT_FALSE(g.Obj(b + std::to_string(k))->GetComponent<Button>()->Interactable);
    EXPECT_FALSE(g.Selected(b + std::to_string(k)));
  }
  g.Press(b + "2");
  EXPECT_EQ(g.Get("ProjectileForGun1"), 2);
  EXPECT_EQ(g.PopUpShown(), -1);
  EXPECT_EQ(g.Obj(kArmory + "GunSlots/Gun1/Image/Icon")->GetComponent<Image>()->Picture.Name,
            "shot_player2");
}

// ---------------------------------------------------------------- boosts

TEST(MenuBoosts, ChoosingBoostsAgainstTheBalances) {
  struct Step {
    // Put behind the page's path it names the widget, and its part before the slash names the
    // profile key: "Speed/Level2" leads to "BoostSpeed".
    const char* button;  // boost and level, as the page names them
    int wantLevel;
    bool wantShop;
  };
  struct Case {
    int currency, gems, speed;
    std::vector<Step> steps;
  };
  // What is already chosen counts against the balance though nothing is paid yet. 1000 coins cover
  // Speed 2 but not Power 1 on top; 20 gems cover two boosts at level 3 but not a third. A refused
  // choice leaves the boost at 0, even where it stood at 1 before, as in the third case.
  const Case cases[] = {
      {1000, 0, 0, {{"Speed/Level2", 2, false}, {"Power/Level1", 0, true}}},
      {0, 0, 2, {{"Speed/Level2", 0, false}}},  // the chosen level again: off, no cost test
      {600, 0, 1, {{"Speed/Level2", 0, true}}},
      {0, 9, 0, {{"Armor/Level3", 0, true}}},
      {0,
       20,
       0,
       {{"Speed/Level3", 3, false}, {"Power/Level3", 3, false}, {"Health/Level3", 0, true}}},
  };
  for (const Case& c : cases) {
    Garage g([&](ProfileStore& p) {
      p.SetInt("Currency", c.currency);
      p.SetInt("Gems", c.gems);
      p.SetInt("BoostSpeed", c.speed);
    });
    for (const Step& s : c.steps) {
      // The tab is pressed before each step because a refused choice leaves the menu on the shop
      // page.
      g.Press("Canvas/TabBar/BoostsTab");
      g.Press(kBoosts + "Boost" + s.button);
      const std::string key =
          std::string("Boost") + std::string(s.button).substr(0, std::string(s.button).find('/'));
      EXPECT_EQ(g.Get(key), s.wantLevel) << s.button << " with " << c.currency << "/" << c.gems;
      EXPECT_EQ(g.Page(), s.wantShop ? 1 : 4) << s.button;
    }
  }
}

TEST(MenuBoosts, ThePageTintsOneButtonPerChosenBoost) {
  Garage g([](ProfileStore& p) {
    p.SetInt("BoostSpeed", 2);
    p.SetInt("BoostArmor", 3);
  });
  g.Press("Canvas/TabBar/BoostsTab");
  // The boosts left at 0 are listed too: no level matches 0, so none of their three buttons may be
  // tinted.
  const std::pair<const char*, int> boosts[] = {
      {"Speed", 2}, {"Power", 0}, {"Health", 0}, {"Armor", 3}};
  for (auto [name, level] : boosts)
    for (int n = 1; n <= 3; ++n)
      EXPECT_EQ(g.Selected(kBoosts + "Boost" + name + "/Level" + std::to_string(n)), n == level)
          << name << n;
}

// ---------------------------------------------------------------- the operations' table

TEST(MenuOperations, EveryNameTheScenesBindIsRegisteredAndNoOther) {
  // The names are data shared with the scenes and must match letter by letter, odd spellings
  // included. A button added to a scene needs its operation registered and its name entered here.
  const std::set<std::string> expected = {"Car",
                                          "Shop",
                                          "Options",
                                          "Armory",
                                          "Boosts",
                                          "StartGame",
                                          "LevelSelectBackButton",
                                          "ExitGameButton",
                                          "PopUp6ButtonYes",
                                          "PopUp6ButtonNo",
                                          "ClosePopup",
                                          "PopUpButton1",
                                          "PopUpButton2",
                                          "MusicSliderFunction",
                                          "EffectsSliderFunction",
                                          "Music",
                                          "Effects",
                                          "AchievementsButton",
                                          "LeaderboardButton",
                                          "AddStatSpeed",
                                          "AddStatPower",
                                          "AddStatHealth",
                                          "AddStatArmor",
                                          "ShopCarButton0",
                                          "ShopCarButton1",
                                          "ShopCarButton2",
                                          "BuyCarYes",
                                          "BuyCarNo",
                                          "ShopBuyStatsButton0",
                                          "ShopBuyStatsButton1",
                                          "ShopBuyStatsButton2",
                                          "BuyStatsYes",
                                          "BuyStatsNo",
                                          "ShopTradeCurrencyButton",
                                          "ArmoryCarGunButton0",
                                          "ArmoryCarGunButton1",
                                          "ArmoryCarGunButton2",
                                          "ArmoryCarGunButton3",
                                          "ArmoryCarGunButton4",
                                          "ArmoryCarGunButton5",
                                          "UnlockProjectile1",
                                          "UnlockProjectile2",
                                          "UnlockProjectile3",
                                          "UnlockProjectile4",
                                          "UnlockProjectile5",
                                          "PopUpBrojectileButton0",
                                          "PopUpBrojectileButton1",
                                          "PopUpBrojectileButton2",
                                          "PopUpBrojectileButton3",
                                          "PopUpBrojectileButton4",
                                          "PopUpBrojectileButton5",
                                          "PopUpUnlockItemsButtonYes",
                                          "PopUpUnlockItemsButtonNo",
                                          "BoostSpeedButton1",
                                          "BoostSpeedButton2",
                                          "BoostSpeedButton3",
                                          "BoostPowerButton1",
                                          "BoostPowerButton2",
                                          "BoostPowerButton3",
                                          "BoostHealthButton1",
                                          "BoostHealthButton2",
                                          "BoostHealthButton3",
                                          "BoostArmorButton1",
                                          "BoostArmorButton2",
                                          "BoostArmorButton3",
                                          "ModeSelectButtons",
                                          "LevelSelect"};
  Garage g;
  const ScriptClass* menu = g.t.Find("Menu")->GetComponent<Menu>()->Class();
  std::set<std::string> registered;
  // The insertion's result is checked because a set swallows duplicates: a name registered twice
  // would pass the comparison below unnoticed.
  for (const auto& op : menu->Operations) EXPECT_TRUE(registered.insert(op.Name).second) << op.Name;
  EXPECT_EQ(registered, expected);
}

TEST(MenuOperations, EachButtonOfAFamilyPassesItsOwnNumber) {
  const char* const stats[] = {"Speed", "Power", "Health", "Armor"};
  for (const char* stat : stats) {
    SCOPED_TRACE(stat);
    Garage g([](ProfileStore& p) { p.SetInt("StatsToSpend", 1); });
    g.Press("Canvas/TabBar/CarTab");
    g.Press(kPage + "CarPage/Stat" + stat + "/AddButton");
    // With a single point to spend, the pressed stat must be at 1 and the other three at 0, so two
    // buttons bound to the same number show up at once.
    for (const char* other : stats) EXPECT_EQ(g.Get(other), other == stat ? 1 : 0) << other;
    for (int level = 1; level <= 3; ++level) {
      // Refilled for each level so that no choice is refused for want of money. The levels go
      // upwards, since pressing the level already chosen would switch the boost off.
      g.Set("Currency", 100000);
      g.Set("Gems", 1000);
      g.Press("Canvas/TabBar/BoostsTab");
      g.Press(kBoosts + "Boost" + stat + "/Level" + std::to_string(level));
      for (const char* other : stats)
        EXPECT_EQ(g.Get(std::string("Boost") + other), other == stat ? level : 0) << level;
    }
  }

  // All guns and kinds are unlocked, so a press on a slot opens the choice and not a purchase.
  Garage g([](ProfileStore& p) {
    for (int i = 0; i < 6; ++i) {
      p.SetInt("Gun" + std::to_string(i), 1);
      p.SetInt("Projectile" + std::to_string(i), 1);
    }
  });
  for (int gun = 0; gun < 6; ++gun) {
    // Kinds 1 to 5 and 1 again: none is fired by two slots when it is chosen.
    const int kind = gun % 5 + 1;
    g.Press(kArmory + "GunSlots/Gun" + std::to_string(gun));
    // The sixth gun takes kind 1 again, which only gun 0 fires by then. One slot firing a kind is
    // still allowed, so its button is on offer.
    g.Press(kWindow + "1/Buttons/Projectile" + std::to_string(kind));
    EXPECT_EQ(g.Get("ProjectileForGun" + std::to_string(gun)), kind) << gun;
    EXPECT_EQ(g.PopUpShown(), -1);
  }
}

// ---------------------------------------------------------------- level select

TEST(MenuLevelSelect, AFreshProfileOpensEasyLevelOneOnly) {
  Garage g;
  g.Press(kArmory + "PlayButton");
  EXPECT_EQ(g.TextOf(kLevels + "Title"), "Easy");
  EXPECT_FALSE(g.Shown(kLevels + "Levels/Level1/LockCover"));
  for (int l = 2; l <= 10; ++l)
    EXPECT_TRUE(g.Shown(kLevels + "Levels/Level" + std::to_string(l) + "/LockCover")) << l;
  EXPECT_FALSE(g.Shown(kLevels + "PreviousMode")) << "no step below Easy, from the first opening";
  EXPECT_TRUE(g.Shown(kLevels + "NextMode"));
  for (int m = 0; m < 3; ++m) g.Press(kLevels + "NextMode");
  EXPECT_EQ(g.Get("GameMode"), 3);
  EXPECT_EQ(g.TextOf(kLevels + "Title"), "Extreme");
  EXPECT_FALSE(g.Shown(kLevels + "NextMode"));
  EXPECT_FALSE(g.Shown(kLevels + "Levels/Level1"));
  EXPECT_TRUE(g.Shown(kLevels + "Levels/Extreme/LockCover"));
  g.Press(kLevels + "Levels/Extreme/Button");  // the cover takes the press
  // -1 means that no scene was asked for: the press ended at the cover and did not reach the
  // button below it.
  EXPECT_EQ(LoadingScreenManager::Run(*g.t.Game).sceneToLoad, -1);
  for (int m = 0; m < 3; ++m) g.Press(kLevels + "PreviousMode");
  EXPECT_EQ(g.Get("GameMode"), 0);
  EXPECT_FALSE(g.Shown(kLevels + "PreviousMode"));
}

TEST(MenuLevelSelect, WonLevelsOpenTheNext) {
  struct Case {
    int mode, wonEntry;
    const char* openCover;
  };
  // The record holds one entry per level, ten to a mode from Easy to Hard, and a won level opens
  // the next one. Entry 3 is Easy 4 and opens Easy 5; entry 9 is the last of Easy and opens Medium
  // 1; entry 14 opens Medium 6; entry 29, the last of Hard, opens Extreme.
  const Case cases[] = {{1, 9, "Levels/Level1/LockCover"},
                        {0, 3, "Levels/Level5/LockCover"},
                        {1, 14, "Levels/Level6/LockCover"},
                        {3, 29, "Levels/Extreme/LockCover"}};
  for (const Case& c : cases) {
    Garage g([&](ProfileStore& p) {
      std::string levels = ProfileKeys::EmptyUnlockedLevels();
      // Each entry is one character followed by a separator, so entry n stands at position 2n:
      // entry 14 is character 28.
      levels[static_cast<size_t>(c.wonEntry) * 2] = '1';
      p.SetString("UnlockedLevels", levels);
      p.SetInt("GameMode", c.mode);
    });
    g.Press(kArmory + "PlayButton");
    EXPECT_FALSE(g.Shown(kLevels + c.openCover)) << c.openCover;
    // Proves that the cover exists and is hidden; a wrong path would pass the check above just as
    // well.
    EXPECT_TRUE(g.Obj(kLevels + c.openCover)) << c.openCover;
  }
}

TEST(MenuLevelSelect, WonLevelsCarryAStarOfTheirMode) {
  Garage g([&](ProfileStore& p) {
    std::string levels = ProfileKeys::EmptyUnlockedLevels();
    // Entries 0, 1 and 4 are Easy 1, 2 and 5, and entry 10 is Medium 1. After the step to Medium
    // only level 1 may carry a star, so the stars of Easy must be taken down.
    for (int won : {0, 1, 4, 10}) levels[static_cast<size_t>(won) * 2] = '1';
    p.SetString("UnlockedLevels", levels);
    p.SetInt("UnlockedGameModes", 1);
  });
  g.Press(kArmory + "PlayButton");
  for (int level = 1; level <= 10; ++level) {
    const bool won = level == 1 || level == 2 || level == 5;
    EXPECT_EQ(g.Shown(kLevels + "Levels/Level" + std::to_string(level) + "/WonImage"), won)
        << "Easy level " << level;
  }
  g.Press(kLevels + "NextMode");
  for (int level = 1; level <= 10; ++level)
    EXPECT_EQ(g.Shown(kLevels + "Levels/Level" + std::to_string(level) + "/WonImage"), level == 1)
        << "Medium level " << level;
}

TEST(MenuLevelSelect, StartingPaysTheBoostsItCanAfford) {
  struct Case {
    int currency, gems;
    std::array<int, 4> boosts, wantBoosts;
    int wantCurrency, wantGems;
  };
  // In the second case two boosts at level 2 cost 2000 coins and one at level 3 costs 10 gems,
  // leaving 500 and 10. In the third, 1400 coins do not cover levels 2 and 1, so Speed drops to 1
  // and the pair costs 1000. In the first nothing can be kept: all levels go to 0 and the balances
  // stay untouched.
  const Case cases[] = {
      {900, 5, {1, 2, 3, 0}, {0, 0, 0, 0}, 900, 5},
      {2500, 20, {2, 2, 0, 3}, {2, 2, 0, 3}, 500, 10},
      {1400, 0, {2, 1, 0, 0}, {1, 1, 0, 0}, 400, 0},
  };
  const char* keys[] = {"BoostSpeed", "BoostPower", "BoostHealth", "BoostArmor"};
  for (const Case& c : cases) {
    Garage g([&](ProfileStore& p) {
      p.SetInt("Currency", c.currency);
      p.SetInt("Gems", c.gems);
      for (int b = 0; b < 4; ++b) p.SetInt(keys[b], c.boosts[static_cast<size_t>(b)]);
    });
    g.Press(kArmory + "PlayButton");
    g.Press(kLevels + "Levels/Level1/Button");
    for (int b = 0; b < 4; ++b)
      EXPECT_EQ(g.Get(keys[b]), c.wantBoosts[static_cast<size_t>(b)]) << keys[b];
    EXPECT_EQ(g.Get("Currency"), c.wantCurrency);
    EXPECT_EQ(g.Get("Gems"), c.wantGems);
    EXPECT_EQ(g.Get("CurentLevel"), 1);
    EXPECT_EQ(LoadingScreenManager::Run(*g.t.Game).sceneToLoad, 2);
    auto starts = g.t.Game->GetTrace().Events("level_start");
    ASSERT_EQ(starts.size(), 1u);
    // The event is written after payment, so it has the balance and boost levels the battle starts
    // with, not the ones chosen before.
    EXPECT_EQ(starts[0]["currency"], c.wantCurrency);
    EXPECT_EQ(starts[0]["boostSpeed"], c.wantBoosts[0]);
  }
}

TEST(MenuLevelSelect, TheExtremeButtonStartsLevelOneAndLeavesTheSpecialFlag) {
  Garage g([](ProfileStore& p) {
    std::string levels = ProfileKeys::EmptyUnlockedLevels();
    levels[29 * 2] = '1';
    p.SetString("UnlockedLevels", levels);
    p.SetInt("GameMode", 3);
    // Left-over values on purpose: the button must overwrite level 7 with 1, while the special
    // flag has to come through unchanged.
    p.SetInt("SpecialLevel", 1);
    p.SetInt("CurentLevel", 7);
  });
  g.Press(kArmory + "PlayButton");
  g.Press(kLevels + "Levels/Extreme/Button");
  EXPECT_EQ(g.Get("CurentLevel"), 1);
  EXPECT_EQ(g.Get("GameMode"), 3);
  EXPECT_EQ(g.Get("SpecialLevel"), 1);
  EXPECT_EQ(LoadingScreenManager::Run(*g.t.Game).sceneToLoad, 2);
}

TEST(MenuLevelSelect, ADamagedRecordShowsItsDamagedPiecesAsNotWonAndStaysAsItIs) {
  struct Case {
    const char* record;
    std::array<bool, 5> open;  // levels 2 to 6
  };
  // Level n opens on piece n - 1, counted from 1. In "1|1|x|1" the first two pieces open levels 2
  // and 3, "x" keeps 4 closed, the fourth opens 5, and the missing fifth keeps 6 closed. One bad
  // piece therefore does not spoil those after it.
  const Case cases[] = {
      {"1|1|x|1", {true, true, false, true, false}},  // too few pieces, one not a number
      {"1|1|1|one|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1",
       {true, true, true, false, true}},
      {"", {false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    Garage g([&](ProfileStore& p) { p.SetString("UnlockedLevels", c.record); });
    // The level select is opened twice, so that the count of log lines below proves the damage is
    // reported once and not on every visit.
    g.Press(kArmory + "PlayButton");
    g.Press(kLevels + "BackButton");
    g.Press(kPage + "CarPage/PlayButton");
    EXPECT_EQ(g.LogLines("\"UnlockedLevels\" is damaged"), 1u) << c.record;
    EXPECT_EQ(g.t.Profile->GetString("UnlockedLevels"), c.record);
    for (int level = 2; level <= 6; ++level)
      EXPECT_EQ(!g.Shown(kLevels + "Levels/Level" + std::to_string(level) + "/LockCover"),
                c.open[static_cast<size_t>(level - 2)])
          << c.record << ", level " << level;
  }
}

TEST(MenuLevelSelect, AGameModeOutOfRangeIsBroughtBack) {
  Garage g([](ProfileStore& p) { p.SetInt("GameMode", 7); });
  g.Press(kArmory + "PlayButton");
  EXPECT_EQ(g.Get("GameMode"), 3);
  EXPECT_EQ(g.TextOf(kLevels + "Title"), "Extreme");
  EXPECT_FALSE(g.Shown(kLevels + "NextMode"));
}

// ---------------------------------------------------------------- special levels

TEST(MenuSpecialLevels, TheDailyDraw) {
  Garage g;
  // Goes by way of the car page, so that each call opens the level select afresh; the age of the
  // daily draw is looked at on opening.
  auto open = [&] {
    g.Press("Canvas/TabBar/CarTab");
    g.Press(kPage + "CarPage/PlayButton");
  };
  open();
  const std::string stamp = g.t.Profile->GetString("24HourTimerStartTime");
  EXPECT_EQ(stamp, g.t.DeviceClock.Now().ToBinaryText());
  const char* modes[] = {"Easy", "Medium", "Hard"};
  for (const char* m : modes) {
    // The draw is stored counting from 0, so 0 to 8 stand for levels 1 to 9 and the widget's
    // number is one higher.
    const int level = g.Get(std::string("SpecialLevel") + m);
    EXPECT_GE(level, 0);
    EXPECT_LE(level, 8);
    EXPECT_EQ(g.Get(std::string("SpecialLevel") + m + "Complete"), 0);
  }
  const int easy = g.Get("SpecialLevelEasy");
  EXPECT_TRUE(g.Shown(kLevels + "Levels/Level" + std::to_string(easy + 1) + "/DailyRewardImage"));
  EXPECT_TRUE(g.Shown(kLevels + "SpecialNote"));

  g.Set("SpecialLevelEasyComplete", 1);
  g.t.DeviceClock.Advance(TimeSpan::FromHours(23));
  open();
  EXPECT_EQ(g.t.Profile->GetString("24HourTimerStartTime"), stamp) << "23 hours: same period";
  EXPECT_EQ(g.Get("SpecialLevelEasyComplete"), 1);
  EXPECT_FALSE(g.Shown(kLevels + "Levels/Level" + std::to_string(easy + 1) + "/DailyRewardImage"))
      << "played today: no reward picture";
  EXPECT_FALSE(g.Shown(kLevels + "SpecialNote")) << "no special level left: no word of one";
  // The note belongs to the mode on show: with Easy's special level played it is gone there but
  // still up in Medium.
  g.Press(kLevels + "NextMode");
  EXPECT_TRUE(g.Shown(kLevels + "SpecialNote")) << "Medium's is still to play";
  g.Press(kLevels + "PreviousMode");

  // The visit at 23 hours did not restart the period, so the stamp is now 48 hours old and the
  // draw is due. The played mark set above going back to 0 shows that it took place.
  g.t.DeviceClock.Advance(TimeSpan::FromHours(25));
  open();
  EXPECT_EQ(g.Get("SpecialLevelEasyComplete"), 0) << "a new period draws all three";
  EXPECT_EQ(g.t.Profile->GetString("24HourTimerStartTime"), g.t.DeviceClock.Now().ToBinaryText());
  EXPECT_FALSE(g.t.Game->GetTrace().Events("special_levels").empty());
}

TEST(MenuSpecialLevels, AMissingModeIsDrawnAloneAndRestartsThePeriod) {
  Garage g([](ProfileStore& p) {
    p.SetString("24HourTimerStartTime",
                DateTime::FromUtcTicks(639'000'000'000'000'000).ToBinaryText());
    // Easy and Hard have a level and are marked as played; Medium has no key at all. A full draw
    // would set the marks back to 0, so finding them still at 1 afterwards proves that Medium was
    // drawn alone.
    p.SetInt("SpecialLevelEasy", 4);
    p.SetInt("SpecialLevelEasyComplete", 1);
    p.SetInt("SpecialLevelHard", 5);
    p.SetInt("SpecialLevelHardComplete", 1);
  });
  g.t.DeviceClock.Advance(TimeSpan::FromHours(3));
  g.Press(kArmory + "PlayButton");
  EXPECT_TRUE(g.t.Profile->HasKey("SpecialLevelMedium"));
  EXPECT_EQ(g.Get("SpecialLevelMediumComplete"), 0);
  EXPECT_EQ(g.Get("SpecialLevelEasy"), 4);
  EXPECT_EQ(g.Get("SpecialLevelEasyComplete"), 1);
  EXPECT_EQ(g.Get("SpecialLevelHard"), 5);
  EXPECT_EQ(g.t.Profile->GetString("24HourTimerStartTime"), g.t.DeviceClock.Now().ToBinaryText());
}

TEST(MenuSpecialLevels, TheSpecialLevelStartsWithItsFlagUntilPlayed) {
  for (int complete = 0; complete <= 1; ++complete) {
    Garage g([&](ProfileStore& p) {
      std::string levels = ProfileKeys::EmptyUnlockedLevels();
      // Winning Easy 1 to 9 opens levels 2 to 10, so whichever level the draw picks, no cover lies
      // over its button.
      for (int i = 0; i < 9; ++i) levels[static_cast<size_t>(i) * 2] = '1';
      p.SetString("UnlockedLevels", levels);
    });
    g.Press(kArmory + "PlayButton");
    const int special = g.Get("SpecialLevelEasy") + 1;
    // Set after the level select has opened, because the draw made on opening puts this mark back
    // to 0.
    g.Set("SpecialLevelEasyComplete", complete);
    g.Press(kLevels + "Levels/Level" + std::to_string(special) + "/Button");
    EXPECT_EQ(g.Get("SpecialLevel"), complete ? 0 : 1);
    EXPECT_EQ(g.Get("CurentLevel"), special);
  }
}

// ---------------------------------------------------------------- rate prompt

TEST(MenuRatePrompt, ShowsAfterFiveVictoriesUntilAnswered) {
  struct Case {
    int counter, rated;
    bool shown;
  };
  // Five is the first count that shows the card, and higher counts still do as long as it is
  // unanswered. With "RateGame" at 1 it stays away whatever the count.
  const Case shows[] = {{4, 0, false}, {5, 0, true}, {9, 0, true}, {9, 1, false}};
  for (const Case& c : shows) {
    Garage g([&](ProfileStore& p) {
      p.SetInt("RateGameCounter", c.counter);
      p.SetInt("RateGame", c.rated);
    });
    EXPECT_EQ(g.Shown("Canvas/RatePrompt"), c.shown) << c.counter << "/" << c.rated;
  }
  struct Answer {
    const char* button;
    int wantRated, wantCounter;
    size_t wantLinks;
  };
  // RateButton and NeverButton both close the matter for good and leave the counter alone; only
  // the first opens a link. LaterButton sets the counter to 0, so another five victories have to
  // pass before the card returns.
  const Answer answers[] = {
      {"RateButton", 1, 7, 1}, {"NeverButton", 1, 7, 0}, {"LaterButton", 0, 0, 0}};
  for (const Answer& a : answers) {
    Garage g([](ProfileStore& p) { p.SetInt("RateGameCounter", 7); });
    g.Press(std::string("Canvas/RatePrompt/Panel/") + a.button);
    EXPECT_FALSE(g.Shown("Canvas/RatePrompt")) << a.button;
    EXPECT_EQ(g.Get("RateGame"), a.wantRated) << a.button;
    EXPECT_EQ(g.Get("RateGameCounter"), a.wantCounter) << a.button;
    const auto& links = g.t.Game->GetApp().OpenedUrls();
    ASSERT_EQ(links.size(), a.wantLinks) << a.button;
    if (!links.empty()) {
      EXPECT_EQ(links[0].rfind("market://details?id=", 0), 0u);
    }
  }
}

TEST(MenuRatePrompt, TheExitQuestionOpensOverTheCardAndLeavesItAsItWas) {
  Garage g([](ProfileStore& p) { p.SetInt("RateGameCounter", 5); });
  ASSERT_TRUE(g.Shown("Canvas/RatePrompt"));
  g.t.Game->GetInput().SetBack(true);
  g.t.Frames(1);
  // The key is let go before the question is answered, since a key still held would keep the
  // question open.
  g.t.Game->GetInput().SetBack(false);
  g.t.Frames(1);
  EXPECT_EQ(g.PopUpShown(), 6);
  // STAY sits over the card's RATE NOW: the press must reach the question on top.
  g.Press(kWindow + "6/NoButton");
  EXPECT_EQ(g.PopUpShown(), -1);
  EXPECT_TRUE(g.Shown("Canvas/RatePrompt")) << "the card is still there, still dimming the page";
  EXPECT_EQ(g.Get("RateGame"), 0) << "and still unanswered";
  g.Press("Canvas/RatePrompt/Panel/LaterButton");
  EXPECT_FALSE(g.Shown("Canvas/RatePrompt"));
  EXPECT_EQ(g.PopUpShown(), -1) << "nothing left open, nothing dimmed";
}

TEST(MenuRatePrompt, AbsentKeysAreCreated) {
  Garage g;
  EXPECT_TRUE(g.t.Profile->HasKey("RateGame"));
  EXPECT_TRUE(g.t.Profile->HasKey("RateGameCounter"));
  EXPECT_FALSE(g.Shown("Canvas/RatePrompt"));
}

}  // namespace

// ---------------------------------------------------------------- the whole loop

TEST(MenuLoop, FirstStartToEasyOneAndBackWithLevelTwoOpenAndTheEarningsToSpend) {
  TestEngine t{RegisterGameScripts, true};
  // Waits for a scene to become the active one, through the loading screen if there is one, with a
  // cap of 2000 frames. The two frames at the end let the new scene start and draw before it is
  // used.
  auto runUntil = [&](int scene) {
    for (int i = 0; i < 2000 && t.Game->GetScenes().ActiveBuildIndex() != scene; ++i) t.Frames(1);
    ASSERT_EQ(t.Game->GetScenes().ActiveBuildIndex(), scene);
    t.Frames(2);
  };
  auto press = [&](const std::string& path) {
    SceneObject* top = t.Find("Canvas");
    // The 7 characters cut off are "Canvas/", as the search already starts at the canvas. Paths
    // passed in must therefore begin with it.
    SceneObject* o = top ? top->FindChild(path.substr(7)) : nullptr;
    ASSERT_TRUE(o && o->ActiveInHierarchy()) << path;
    Vector2 at = o->GetComponent<RectLayout>()->ScreenRect().Center();
    t.Game->GetInput().SetPointer(true, at);
    t.Frames(1);
    t.Game->GetInput().SetPointer(false, at);
    t.Frames(1);
  };
  t.Game->GetScenes().LoadScene(0);
  runUntil(1);
  EXPECT_TRUE(t.Find("Canvas/Pages/ArmoryPage")) << "the garage opens on the armory";
  press(kArmory + "PlayButton");
  press(kLevels + "Levels/Level1/Button");
  runUntil(2);
  EXPECT_EQ(t.Game->GetTrace().Events("level_start").size(), 1u);

  // The battle pays out through pick-ups; here the boss falls at once.
  t.Profile->SetInt("Gems", 130);
  // Lets the intro run out, with a cap of 300 frames, so that the boss's fall comes in a battle
  // under way and not in an interlude.
  for (int i = 0; i < 300 && BattleOf(t).Interlude(); ++i) t.Frames(1);
  BattleOf(t).Phase = BattlePhase::BossDown;
  t.Frames(1);
  runUntil(1);
  EXPECT_EQ(t.Find("Canvas/TopBar/GemsText")->GetComponent<Text>()->Value, "130");
  press(kArmory + "PlayButton");
  EXPECT_FALSE(t.Find(kLevels + "Levels/Level2/LockCover")) << "the won level opens the next";
  EXPECT_TRUE(t.Find(kLevels + "Levels/Level3/LockCover"));
  press(kLevels + "BackButton");
  press("Canvas/TabBar/ArmoryTab");
  press(kArmory + "GunSlots/Gun2");
  press(kWindow + "4/YesButton");
  EXPECT_EQ(t.Profile->GetInt("Gun2"), 1);
  EXPECT_EQ(t.Profile->GetInt("Gems"), 30);
}

// A tap on what the balance does not cover says what is short; where the tap jumped to the shop,
// it still does.
TEST(MenuNotice, ATapTheBalanceDoesNotCoverSaysWhatIsShort) {
  const std::string P = "Canvas/Pages/";
  struct Case {
    const char* Name;
    std::vector<std::string> Presses;
    const char* Notice;
  };
  // With both balances at 0 each of these taps is refused, and the notice has to name the right
  // one: level 1 of a boost is paid in coins, level 3 in gems.
  const Case cases[] = {
      {"a gun slot", {P + "ArmoryPage/GunSlots/Gun4"}, "Not enough gems"},
      {"a projectile kind", {P + "ArmoryPage/Projectile1"}, "Not enough gems"},
      {"a boost paid in coins",
       {"Canvas/TabBar/BoostsTab", P + "BoostsPage/BoostSpeed/Level1"},
       "Not enough coins"},
      {"a boost paid in gems",
       {"Canvas/TabBar/BoostsTab", P + "BoostsPage/BoostArmor/Level3"},
       "Not enough gems"},
      {"a car", {"Canvas/TabBar/ShopTab", P + "ShopPage/Car2"}, "Not enough gems"},
      {"stat points", {"Canvas/TabBar/ShopTab", P + "ShopPage/Offer1"}, "Not enough coins"},
      {"the trade", {"Canvas/TabBar/ShopTab", P + "ShopPage/Trade"}, "Not enough gems"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Garage g([](ProfileStore& p) {
      p.SetInt("Gems", 0);
      p.SetInt("Currency", 0);
    });
    EXPECT_FALSE(g.Shown("Canvas/TopBar/Notice"));
    for (const std::string& press : c.Presses) g.Press(press);
    EXPECT_EQ(g.Page(), 1) << "the shop";
    EXPECT_EQ(g.PopUpShown(), -1);
    ASSERT_TRUE(g.Shown("Canvas/TopBar/Notice"));
    EXPECT_EQ(g.TextOf("Canvas/TopBar/Notice/Text"), c.Notice);
    // Screen coordinates grow upwards, so the notice's lower edge must lie at or above the pages'
    // upper edge.
    EXPECT_GE(g.Obj("Canvas/TopBar/Notice")->GetComponent<RectLayout>()->ScreenRect().Min.y,
              g.Obj("Canvas/Pages")->GetComponent<RectLayout>()->ScreenRect().Max.y)
        << "it hides nothing of the page, its heading least";
    EXPECT_EQ(g.Get("BoostSpeed") + g.Get("BoostArmor"), 0) << "nothing chosen or paid";
    // 130 frames are a little over 2 s, by which time the notice must have gone without another
    // press.
    g.t.Frames(130);
    EXPECT_FALSE(g.Shown("Canvas/TopBar/Notice")) << "it goes after a moment";
  }
  // What the balance covers opens its question, with no notice.
  Garage rich([](ProfileStore& p) { p.SetInt("Gems", 900); });
  rich.Press(P + "ArmoryPage/GunSlots/Gun4");
  EXPECT_EQ(rich.PopUpShown(), 4);
  EXPECT_FALSE(rich.Shown("Canvas/TopBar/Notice"));
}

// The stat rows, the boost rows and the projectile buttons say in one line what they do, the
// car pop-up names the car and the membership box what each tier pays: the game's own tables,
// as the scene shows them.
TEST(MenuTexts, RowsAndButtonsSayWhatTheyDo) {
  const std::string P = "Canvas/Pages/";
  Garage g([](ProfileStore& p) { p.SetInt("Gems", 900); });
  // The expected texts come from the game's own tables, so a change of wording is made there once
  // and the test holds the scene to it. The texts are read without opening their pages, as TextOf
  // reaches hidden objects.
  for (const GarageStats::Stat& stat : GarageStats::All) {
    const std::string name(stat.Name);
    EXPECT_EQ(g.TextOf(P + "CarPage/Stat" + name + "/Effect"), stat.Effect);
    EXPECT_EQ(g.TextOf(P + "BoostsPage/Boost" + name + "/Effect"), stat.BoostEffect);
  }
  for (int k = 0; k < ShotKinds::Count; ++k) {
    const std::string does(ShotKinds::Find(k)->Does);
    EXPECT_EQ(g.TextOf(P + "ArmoryPage/Projectile" + std::to_string(k) + "/Does"), does);
    EXPECT_EQ(g.TextOf("Canvas/PopUp/Window1/Buttons/Projectile" + std::to_string(k) + "/Does"),
              does);
  }
  EXPECT_EQ(g.TextOf(P + "ShopPage/Membership/Tier1Reward"), "+1,000 coins, +10 gems a day");
  EXPECT_EQ(g.TextOf(P + "ShopPage/Membership/Tier2Reward"), "+6,500 coins, +65 gems a day");
  g.Press("Canvas/TabBar/ShopTab");
  // Two cars one after the other, so the name must be set on each opening and cannot be left from
  // the one before. No is pressed each time, which keeps the 900 gems for both.
  for (int car : {2, 1}) {
    SCOPED_TRACE(car);
    g.Press(P + "ShopPage/Car" + std::to_string(car));
    ASSERT_EQ(g.PopUpShown(), 2);
    EXPECT_EQ(g.TextOf("Canvas/PopUp/Window2/Name"), GarageCars::Names[static_cast<size_t>(car)]);
    g.Press("Canvas/PopUp/Window2/NoButton");
  }
}

// What those lines claim is what the battle's formulas do.
TEST(MenuTexts, TheStatAndBoostLinesTellWhatTheBattleDoes) {
  using F = CombatFormulas;
  // Speed: every point steers faster; a boost level is worth about 17 points.
  for (int s = 0; s < 50; ++s) EXPECT_GT(F::MoveFactor(s + 1, 0), F::MoveFactor(s, 0));
  // The gain of one boost level divided by the gain of one stat point, both measured from zero:
  // anything from 16.5 to 17.5 passes for "about 17".
  EXPECT_NEAR(
      (F::MoveFactor(0, 1) - F::MoveFactor(0, 0)) / (F::MoveFactor(1, 0) - F::MoveFactor(0, 0)),
      17.0f, 0.5f);
  // Power: a full bar, and level 3, add 1 to every shot's damage; less adds nothing.
  auto damage = [](int power, int boost) {
    // Multiplying by the divisor takes the difficulty out again, so the results can be compared as
    // plain damage, where a full bar counts exactly 1 more.
    return F::DamageToEnemy(1, 0, power, boost, 0, 0) * F::DifficultyDivisor(0, 0);
  };
  // One point and one level short of the full values, and both at once: the bonus does not come in
  // parts, nor do two unfinished shares add up to it.
  EXPECT_FLOAT_EQ(damage(49, 2), damage(0, 0));
  EXPECT_FLOAT_EQ(damage(50, 0), damage(0, 0) + 1);
  EXPECT_FLOAT_EQ(damage(0, 3), damage(0, 0) + 1);
  // Health: 100 to start, 2 a point, 33 a level and 100 at level 3.
  EXPECT_EQ(F::MaxHealth(0, 0), 100.0f);
  for (int h = 0; h < 50; ++h) EXPECT_EQ(F::MaxHealth(h + 1, 0) - F::MaxHealth(h, 0), 2.0f);
  EXPECT_EQ(F::MaxHealth(0, 1), 133.0f);
  EXPECT_EQ(F::MaxHealth(0, 3), 200.0f);
  // Armor: a full bar, or level 3, halves what shots and rams do.
  for (auto [armor, boost] : {std::pair{50, 0}, std::pair{0, 3}}) {
    EXPECT_FLOAT_EQ(F::ShotDamageToPlayer(0, 0, 0, armor, boost),
                    F::ShotDamageToPlayer(0, 0, 0, 0, 0) / 2);
    EXPECT_FLOAT_EQ(F::RammingDamage(0, 100, armor, boost), F::RammingDamage(0, 100, 0, 0) / 2);
  }
}

// With no advertisements to come, the top bar takes the top of the screen and the pages grow
// into the strip, their rows spread over it; while ads may come, the banner's strip stays above
// the bar.
TEST(MenuShell, WithoutAdvertisementsTheTopBarTakesTheTop) {
  struct Case {
    const char* Name;
    AdsClient::Fill Mode;
    float BarTop;
  };
  // The tops differ by 150, the height of the strip kept for the banner while advertisements may
  // come.
  const Case cases[] = {
      {"ads off", AdsClient::Fill::Off, 1920.0f},
      {"ads on", AdsClient::Fill::Fill, 1770.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TestEngine t{RegisterGameScripts, true};
    ProfileKeys::WriteFirstRunDefaults(*t.Profile);
    AdsClient::Settings ads;
    ads.Mode = c.Mode;
    // Handed over before the scene loads, so the menu already knows on opening whether to keep the
    // strip free. This is why the test builds its own engine and does not use Garage, whose
    // constructor loads the scene.
    t.Game->SetAds(std::make_unique<AdsClient>(*t.Game, ads));
    t.Game->GetScenes().LoadScene(1);
    t.Frames(2);
    SceneObject* canvas = t.Find("Canvas");
    const Rect bar = canvas->FindChild("TopBar")->GetComponent<RectLayout>()->ScreenRect();
    const Rect pages = canvas->FindChild("Pages")->GetComponent<RectLayout>()->ScreenRect();
    EXPECT_FLOAT_EQ(bar.Max.y, c.BarTop);
    // The pages start where the bar ends and end where the tab bar starts, either way.
    EXPECT_FLOAT_EQ(pages.Max.y, bar.Min.y);
    EXPECT_FLOAT_EQ(pages.Min.y, 210.0f);
    // Each page's rows reach from just under the bar to just above the tab bar.
    for (SceneObject* page : canvas->FindChild("Pages")->Children()) {
      // Starts inside out, with the lower edge at the top of the pages and the upper edge at the
      // bottom, so the first row measured replaces both. A page without rows keeps these values
      // and fails the room checks.
      Rect rows{{0.0f, pages.Max.y}, {0.0f, pages.Min.y}};
      for (SceneObject* row : page->Children()) {
        const Rect r = row->GetComponent<RectLayout>()->ScreenRect();
        rows.Min.y = std::min(rows.Min.y, r.Min.y);
        rows.Max.y = std::max(rows.Max.y, r.Max.y);
      }
      // At most 48 units may stay free at either end, and the two checks after these keep the rows
      // from running under the bars. Hidden pages are measured as well, since the loop goes over
      // all children.
      EXPECT_LE(pages.Max.y - rows.Max.y, 48.0f) << page->Name() << ": room above its first row";
      EXPECT_LE(rows.Min.y - pages.Min.y, 48.0f) << page->Name() << ": room under its last row";
      EXPECT_GE(rows.Min.y, pages.Min.y) << page->Name();
      EXPECT_LE(rows.Max.y, pages.Max.y) << page->Name();
    }
  }
}
