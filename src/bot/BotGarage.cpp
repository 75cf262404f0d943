#include "bot/BotGarage.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "ProfileStore.h"
#include "SceneManager.h"
#include "SceneObject.h"
#include "menu/GaragePrices.h"
#include "menu/GarageStats.h"
#include "profile/GameModes.h"
#include "profile/ProfileKeys.h"
#include "profile/ProfileLimits.h"
#include "profile/UnlockedLevels.h"

namespace {

const std::string kPagesPath = "Canvas/Pages/";
const std::string kPopUp = "Canvas/PopUp/";

// The scene names each page's object and tab after the page.
std::string PageObject(MenuPage page) { return std::string(MenuPages::Name(page)) + "Page"; }
std::string Tab(MenuPage page) { return std::string(MenuPages::Name(page)) + "Tab"; }

const GaragePrices::StatPack& kOnePoint = GaragePrices::StatPacks[0];
const GaragePrices::StatPack& kFivePoints = GaragePrices::StatPacks[1];
const GaragePrices::StatPack& kTenPoints = GaragePrices::StatPacks[2];
constexpr int kTopBoost = static_cast<int>(GaragePrices::BoostLevels.size());
// Coins at their worth in gems: the rate the shop sells stat points at for each.
constexpr double kGemsACoin = (static_cast<double>(kTenPoints.Cost.Amount) / kTenPoints.Points) /
                              (static_cast<double>(kOnePoint.Cost.Amount) / kOnePoint.Points);

// Stat points in steps, each to its mark: speed first (it dodges shots and bikes alike and
// doubles a fresh car's by 15), then armour to 25, which on its own does nothing but with the
// armour boost of a strike divides damage by 3 instead of 2, then health (two a point), the
// rest of speed, armour to 50 (armour counts by whole 25s) and power (it counts from 50).
struct StatStep {
  IntKey Stat;
  int Upto;
};
const StatStep kStatSteps[] = {{ProfileKeys::Speed, 15},  {ProfileKeys::Armor, 25},
                               {ProfileKeys::Health, 50}, {ProfileKeys::Speed, 50},
                               {ProfileKeys::Armor, 50},  {ProfileKeys::Power, 50}};
const IntKey kStatOrder[] = {ProfileKeys::Speed, ProfileKeys::Armor, ProfileKeys::Power,
                             ProfileKeys::Health};

// What gems buy, in the order the bot wants it.
struct GemItem {
  int Gun;  // the gun slot it buys; 0 for the ten stat points
  int Price;
  const char* Widget;
  MenuPage Page;
};
// The gems of a strike: all four boosts at the top level for one battle.
constexpr int kStrikeGems =
    static_cast<int>(GarageStats::All.size()) * GaragePrices::BoostLevels.back().Amount;
// What a won level not replayed yet is thought to earn a battle, in gems: enough that each is
// tried once.
constexpr double kUntriedWorth = 100.0;
// Lost tries at the frontier without boosts before the bot earns gems for a strike elsewhere.
constexpr int kTriesUnboosted = 2;
const GemItem kGemItems[] = {
    {2, GaragePrices::Guns[2].Amount, "ArmoryPage/GunSlots/Gun2", MenuPage::Armory},
    {3, GaragePrices::Guns[3].Amount, "ArmoryPage/GunSlots/Gun3", MenuPage::Armory},
    {0, kTenPoints.Cost.Amount, "ShopPage/Offer2", MenuPage::Shop},
};

// By the same path lookup the input files' presses use.
bool Shown(const SceneManager& scenes, const std::string& path) {
  const SceneObject* o = scenes.FindByPath(path);
  return o && o->ActiveInHierarchy();
}

std::optional<MenuPage> ShownPage(const SceneManager& scenes) {
  for (int p = 0; p < MenuPages::Count; ++p)
    if (Shown(scenes, kPagesPath + PageObject(static_cast<MenuPage>(p))))
      return static_cast<MenuPage>(p);
  return std::nullopt;
}

}  // namespace

int BotGarage::StatRoom(const ProfileStore& profile) {
  // Wide: a profile edited by hand may hold any int in each.
  int64_t room = 0;
  for (const IntKey& s : kStatOrder) room += ProfileLimits::kStatMax - int64_t{s.Get(profile)};
  room -= ProfileKeys::StatsToSpend.Get(profile);
  return static_cast<int>(std::clamp<int64_t>(room, INT32_MIN, INT32_MAX));
}

std::array<int, 31> BotGarage::WonLevels(const ProfileStore& profile) {
  return UnlockedLevels::Parse(ProfileKeys::UnlockedLevels.Get(profile));
}

std::pair<int, int> BotGarage::Frontier(const std::array<int, 31>& won) {
  if (UnlockedLevels::IsExtremeOpen(won)) return {GameModes::Extreme, 1};
  for (int m = 2; m >= 0; --m)
    for (int i = 9; i >= 0; --i)
      if (UnlockedLevels::IsOpen(won, m, i + 1)) return {m, i + 1};
  return {0, 1};
}

bool BotGarage::Strike(const ProfileStore& profile) {
  const int mode = Frontier(WonLevels(profile)).first;
  const bool fronts =
      ProfileKeys::Gun.Get(profile, 2) == 1 && ProfileKeys::Gun.Get(profile, 3) == 1;
  // The front guns come first: they are for every battle to come.
  return mode >= 1 && mode < GameModes::Extreme && fronts &&
         ProfileKeys::Gems.Get(profile) >= kStrikeGems;
}

std::pair<int, int> BotGarage::Target(const ProfileStore& profile) const {
  const auto [mode, level] = Frontier(WonLevels(profile));
  if (mode == GameModes::Extreme || Strike(profile) || frontierLosses_ < kTriesUnboosted ||
      (mode == 0 && level == 1))
    return {mode, level};
  // The frontier lost too often without boosts: a won level earns the gems for a boosted
  // try. Which one pays best is learnt by playing: each candidate is tried once, then the one
  // that earned most a battle is replayed.
  const auto won = WonLevels(profile);
  int best = -1;
  double bestWorth = -1.0;
  const int lowest = std::max(0, mode * 10 - 1);
  for (int k = mode * 10 + level - 2; k >= lowest; --k) {
    if (won[static_cast<size_t>(k)] != 1) continue;
    const Earnings& e = earned_[static_cast<size_t>(k)];
    const double worth = e.Battles == 0 ? kUntriedWorth : e.Worth / e.Battles;
    if (worth > bestWorth) {
      bestWorth = worth;
      best = k;
    }
  }
  if (best < 0) return {mode, level};
  return {best / 10, best % 10 + 1};
}

void BotGarage::BattleEnded(int mode, int level, bool victory, int gems, int currency) {
  const std::pair<int, int> played{mode, level};
  if (played != frontier_ && mode < GameModes::Extreme) {
    Earnings& e = earned_[static_cast<size_t>(mode * 10 + level - 1)];
    ++e.Battles;
    e.Worth += gems + currency * kGemsACoin;
  }
  if (played != frontier_) return;
  if (victory)
    frontierLosses_ = 0;
  else if (!boosted_)
    ++frontierLosses_;
}

std::string BotGarage::OnPage(const SceneManager& scenes, MenuPage page,
                              const std::string& widget) {
  if (ShownPage(scenes) != page) {
    if (page == MenuPage::LevelSelect) return "";  // it has no tab
    return "Canvas/TabBar/" + Tab(page);
  }
  return kPagesPath + widget;
}

std::string BotGarage::Popup(const SceneManager& scenes) {
  const std::string intent = intent_;
  intent_.clear();
  for (int w : {4, 3}) {
    const std::string window = kPopUp + "Window" + std::to_string(w);
    if (Shown(scenes, window)) return window + (intent == "buy" ? "/YesButton" : "/NoButton");
  }
  if (Shown(scenes, kPopUp + "Window1")) {
    if (intent.rfind("fit", 0) == 0) {
      const std::string kind = kPopUp + "Window1/Buttons/Projectile" + intent.substr(3);
      if (Shown(scenes, kind)) return kind;
    }
    return kPopUp + "Window1/CloseButton";
  }
  for (int w : {2, 6})
    if (Shown(scenes, kPopUp + "Window" + std::to_string(w)))
      return kPopUp + "Window" + std::to_string(w) + "/NoButton";
  return "";
}

std::string BotGarage::Spend(const SceneManager& scenes, const ProfileStore& profile) {
  if (ProfileKeys::StatsToSpend.Get(profile) > 0)
    for (const StatStep& step : kStatSteps)
      if (step.Stat.Get(profile) < step.Upto)
        return OnPage(scenes, MenuPage::Car,
                      std::string("CarPage/Stat") + step.Stat.Name + "/AddButton");

  if (const auto frontier = Frontier(WonLevels(profile)); frontier != frontier_) {
    frontier_ = frontier;
    frontierLosses_ = 0;
  }
  const auto [mode, level] = Target(profile);
  // A try at the frontier with the gems for every boost at the top level is a strike.
  const bool strike = std::pair{mode, level} == frontier_ && Strike(profile);

  const int gems = ProfileKeys::Gems.Get(profile);
  for (const GemItem& item : kGemItems) {
    const bool stats = item.Gun == 0;
    if (stats ? StatRoom(profile) < kTenPoints.Points
              : ProfileKeys::Gun.Get(profile, item.Gun) == 1)
      continue;
    // The first thing still wanted is saved for; nothing cheaper jumps the queue. Stat points
    // for gems wait for the gems of a strike.
    if (gems < item.Price + (stats ? kStrikeGems : 0)) break;
    const std::string path = OnPage(scenes, item.Page, item.Widget);
    if (path.rfind(kPagesPath, 0) == 0) intent_ = "buy";
    return path;
  }

  // Coins: stat points.
  const int currency = ProfileKeys::Currency.Get(profile);
  if (StatRoom(profile) >= kFivePoints.Points && currency >= kFivePoints.Cost.Amount) {
    intent_ = "buy";
    const std::string path = OnPage(scenes, MenuPage::Shop, "ShopPage/Offer1");
    if (path.rfind(kPagesPath, 0) != 0) intent_.clear();
    return path;
  }
  if (StatRoom(profile) >= kOnePoint.Points && currency >= kOnePoint.Cost.Amount) {
    intent_ = "buy";
    const std::string path = OnPage(scenes, MenuPage::Shop, "ShopPage/Offer0");
    if (path.rfind(kPagesPath, 0) != 0) intent_.clear();
    return path;
  }

  // Boosts for a strike, every one at the top level: each is worth fifty stat points for the
  // battle (armour halves every hit, power takes a bike in five hits instead of seven, health
  // doubles, speed more than doubles a fresh car's). Coins go to stat points instead.
  const int want = strike ? kTopBoost : 0;
  boosted_ = strike;
  for (const GarageStats::Stat& stat : GarageStats::All) {
    const int have = stat.Boost.Get(profile);
    if (have == want) continue;
    // A press on the chosen level takes it off.
    return OnPage(scenes, MenuPage::Boosts,
                  "BoostsPage/Boost" + std::string(stat.Name) + "/Level" +
                      std::to_string(want > 0 ? want : have));
  }
  return "";
}

std::string BotGarage::Start(const SceneManager& scenes, const ProfileStore& profile) {
  const std::optional<MenuPage> page = ShownPage(scenes);
  if (!page) return "";
  if (*page != MenuPage::LevelSelect) return kPagesPath + PageObject(*page) + "/PlayButton";
  const auto [mode, level] = Target(profile);
  const int shownMode = ProfileKeys::GameMode.Get(profile);
  const std::string levels = kPagesPath + "LevelSelectPage/";
  if (shownMode < mode) return levels + "NextMode";
  if (shownMode > mode) return levels + "PreviousMode";
  return levels + (mode == GameModes::Extreme ? std::string("Levels/Extreme/Button")
                                              : "Levels/Level" + std::to_string(level) + "/Button");
}

std::string BotGarage::Next(const SceneManager& scenes, const ProfileStore& profile) {
  if (Shown(scenes, "Canvas/RatePrompt"))
    return ++ratePrompts_ == 1 ? "Canvas/RatePrompt/Panel/LaterButton"
                               : "Canvas/RatePrompt/Panel/NeverButton";
  if (Shown(scenes, "Canvas/PopUp")) return Popup(scenes);
  intent_.clear();
  if (std::string press = Spend(scenes, profile); !press.empty()) return press;
  return Start(scenes, profile);
}
