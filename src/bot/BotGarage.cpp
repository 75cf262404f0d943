#include "bot/BotGarage.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "ProfileStore.h"
#include "SceneManager.h"
#include "SceneObject.h"

namespace {

constexpr int kExtreme = 3;
constexpr int kStatLimit = 50;
const char* const kPages[] = {"CarPage",    "ShopPage",   "OptionsPage",
                              "ArmoryPage", "BoostsPage", "LevelSelectPage"};
const char* const kTabs[] = {"CarTab", "ShopTab", "OptionsTab", "ArmoryTab", "BoostsTab"};
const std::string kPagesPath = "Canvas/Pages/";
const std::string kPopUp = "Canvas/PopUp/";
constexpr int kCarPage = 0, kShopPage = 1, kArmoryPage = 3, kBoostsPage = 4, kLevelPage = 5;

// Speed dodges shots and bikes alike, armour (from 25 a point, from 50 two) softens both,
// power counts from 50, and health helps only against shots: a ram takes a share of it.
const char* const kStatOrder[] = {"Speed", "Armor", "Power", "Health"};

// What gems buy, in the order the bot wants it.
struct GemItem {
  const char* OwnedKey;  // empty for the ten stat points
  int Price;
  const char* Widget;
  int Page;
};
const GemItem kGemItems[] = {
    {"Gun2", 100, "ArmoryPage/GunSlots/Gun2", kArmoryPage},
    {"Gun3", 100, "ArmoryPage/GunSlots/Gun3", kArmoryPage},
    {"Projectile1", 25, "ArmoryPage/Projectile1", kArmoryPage},
    {"Gun4", 250, "ArmoryPage/GunSlots/Gun4", kArmoryPage},
    {"Gun5", 250, "ArmoryPage/GunSlots/Gun5", kArmoryPage},
    {"", 200, "ShopPage/Offer2", kShopPage},
    {"Projectile2", 50, "ArmoryPage/Projectile2", kArmoryPage},
    {"Projectile3", 100, "ArmoryPage/Projectile3", kArmoryPage},
    {"Projectile4", 250, "ArmoryPage/Projectile4", kArmoryPage},
    {"Projectile5", 500, "ArmoryPage/Projectile5", kArmoryPage},
};

// By the same path lookup the input files' presses use.
bool Shown(const SceneManager& scenes, const std::string& path) {
  const SceneObject* o = scenes.FindByPath(path);
  return o && o->ActiveInHierarchy();
}

int ShownPage(const SceneManager& scenes) {
  for (int p = 0; p < 6; ++p)
    if (Shown(scenes, kPagesPath + kPages[p])) return p;
  return -1;
}

int StatRoom(const ProfileStore& profile) {
  int room = 0;
  for (const char* s : kStatOrder) room += kStatLimit - profile.GetInt(s);
  return room - profile.GetInt("StatsToSpend");
}

bool Open(const std::array<int, 31>& won, int mode, int index) {
  const int before = mode * 10 + index - 1;
  return (mode == 0 && index == 0) || (before >= 0 && before < 31 && won[before] == 1);
}

}  // namespace

std::array<int, 31> BotGarage::WonLevels(const ProfileStore& profile) {
  std::array<int, 31> won{};
  const std::string text = profile.GetString("UnlockedLevels");
  std::string_view rest = text;
  for (size_t i = 0; i < won.size(); ++i) {
    const size_t bar = rest.find('|');
    const std::string_view piece = rest.substr(0, bar);
    int v = 0;
    auto [ptr, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), v);
    won[i] = ec == std::errc() && ptr == piece.data() + piece.size() ? v : 0;
    if (bar == std::string_view::npos) break;
    rest.remove_prefix(bar + 1);
  }
  return won;
}

std::pair<int, int> BotGarage::Target(const ProfileStore& profile) const {
  const auto won = WonLevels(profile);
  if (won[29] == 1) return {kExtreme, 1};
  for (int m = 2; m >= 0; --m)
    for (int i = 9; i >= 0; --i)
      if (Open(won, m, i)) {
        // After three lost tries, one battle at the level below earns and trains.
        if (farmNext_ && (i > 0 || m > 0)) return i > 0 ? std::pair{m, i} : std::pair{m - 1, 10};
        return {m, i + 1};
      }
  return {0, 1};
}

void BotGarage::BattleEnded(int mode, int level, bool victory) {
  const bool same = lastLevel_ == std::pair{mode, level};
  lastLevel_ = {mode, level};
  if (farmNext_) {
    farmNext_ = false;
    return;
  }
  lossesInARow_ = victory ? 0 : same ? lossesInARow_ + 1 : 1;
  if (lossesInARow_ >= 3) {
    farmNext_ = true;
    lossesInARow_ = 0;
  }
}

std::string BotGarage::OnPage(const SceneManager& scenes, int page, const std::string& widget) {
  if (ShownPage(scenes) != page) {
    if (page == kLevelPage) return "";
    return std::string("Canvas/TabBar/") + kTabs[page];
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
  if (profile.GetInt("StatsToSpend") > 0)
    for (const char* stat : kStatOrder)
      if (profile.GetInt(stat) < kStatLimit)
        return OnPage(scenes, kCarPage, std::string("CarPage/Stat") + stat + "/AddButton");

  const int gems = profile.GetInt("Gems");
  for (const GemItem& item : kGemItems) {
    const bool stats = *item.OwnedKey == 0;
    if (stats ? StatRoom(profile) < 10 : profile.GetInt(item.OwnedKey) == 1) continue;
    // The first thing still wanted is saved for; nothing cheaper jumps the queue.
    if (gems < item.Price) break;
    const std::string path = OnPage(scenes, item.Page, item.Widget);
    if (path.rfind(kPagesPath, 0) == 0) intent_ = "buy";
    return path;
  }

  // Seekers, once owned, go to the two front guns.
  if (profile.GetInt("Projectile5") == 1)
    for (int g : {2, 3})
      if (profile.GetInt("Gun" + std::to_string(g)) == 1 &&
          profile.GetInt("ProjectileForGun" + std::to_string(g)) != 5) {
        const std::string path =
            OnPage(scenes, kArmoryPage, "ArmoryPage/GunSlots/Gun" + std::to_string(g));
        if (path.rfind(kPagesPath, 0) == 0) intent_ = "fit5";
        return path;
      }

  // Coins: stat points, keeping what this battle's boosts will cost.
  const int mode = Target(profile).first;
  const int reserve = mode >= 1 ? 1000 : 0;
  const int currency = profile.GetInt("Currency");
  if (StatRoom(profile) >= 5 && currency >= 10000 + reserve) {
    intent_ = "buy";
    const std::string path = OnPage(scenes, kShopPage, "ShopPage/Offer1");
    if (path.rfind(kPagesPath, 0) != 0) intent_.clear();
    return path;
  }
  if (StatRoom(profile) >= 1 && currency >= 2500 + reserve) {
    intent_ = "buy";
    const std::string path = OnPage(scenes, kShopPage, "ShopPage/Offer0");
    if (path.rfind(kPagesPath, 0) != 0) intent_.clear();
    return path;
  }

  // Boosts: speed, then health, on the harder modes or after a lost try, while coins allow.
  const bool wanted = mode >= 1 || lossesInARow_ > 0;
  const int speed = wanted && currency >= 1500 ? 1 : 0;
  const int health = wanted && currency >= 3000 ? 1 : 0;
  const std::pair<const char*, int> boosts[] = {
      {"Speed", speed}, {"Health", health}, {"Power", 0}, {"Armor", 0}};
  for (auto [name, want] : boosts) {
    const int have = profile.GetInt(std::string("Boost") + name);
    if (have == want) continue;
    // A press on the chosen level takes it off.
    return OnPage(
        scenes, kBoostsPage,
        std::string("BoostsPage/Boost") + name + "/Level" + std::to_string(want > 0 ? want : have));
  }
  return "";
}

std::string BotGarage::Start(const SceneManager& scenes, const ProfileStore& profile) {
  const int page = ShownPage(scenes);
  if (page < 0) return "";
  if (page != kLevelPage) return kPagesPath + kPages[page] + "/PlayButton";
  const auto [mode, level] = Target(profile);
  const int shownMode = profile.GetInt("GameMode");
  const std::string levels = kPagesPath + "LevelSelectPage/";
  if (shownMode < mode) return levels + "NextMode";
  if (shownMode > mode) return levels + "PreviousMode";
  return levels + (mode == kExtreme ? std::string("Levels/Extreme/Button")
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
