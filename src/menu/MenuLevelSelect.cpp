// The level select page and the start of a battle: lock covers, modes, the start cost and the
// hand-over to the battle scene.
#include "Log.h"
#include "ProfileStore.h"
#include "Trace.h"
#include "menu/GaragePrices.h"
#include "menu/GarageStats.h"
#include "menu/Menu.h"
#include "menu/MenuWidgets.h"
#include "profile/GameModes.h"
#include "profile/ProfileKeys.h"
#include "profile/UnlockedLevels.h"
#include "services/LoadingScreenManager.h"

using namespace menu_widgets;

namespace {

constexpr int kBattleScene = 2;

// What the chosen boosts cost a start in `paid`: each boost's level at its price, where the
// level's price is paid that way.
int NeededToStart(const ProfileStore& profile, GaragePrices::Paid paid) {
  int need = 0;
  for (const GarageStats::Stat& stat : GarageStats::All) {
    const int level = stat.Boost.Get(profile);
    // Level 1 is entry 0 of BoostLevels. Level 0, like a stored level past the table, adds no cost
    // and never reaches the subscript.
    if (level < 1 || level > static_cast<int>(GaragePrices::BoostLevels.size())) continue;
    const GaragePrices::Price& price = GaragePrices::BoostLevels[static_cast<size_t>(level - 1)];
    if (price.In == paid) need += price.Amount;
  }
  return need;
}

}  // namespace

int Menu::CurrencyNeededToStart() const {
  return NeededToStart(GetProfile(), GaragePrices::Paid::Currency);
}

int Menu::GemsNeededToStart() const {
  return NeededToStart(GetProfile(), GaragePrices::Paid::Gems);
}

void Menu::CheckAndSetUnlockedLevels(const std::string& action) {
  if (action == "Save") return;  // the battle owns the record; the menu only reads it
  if (action != "Load") {
    GetLog().Error("CW: Level: CheckAndSetUnlockedLevels(string action) FAIL");
    return;
  }
  bool damaged = false;
  // The leading :: names the record's own type or namespace, which the member of the same name
  // hides inside Menu.
  UnlockedLevels = ::UnlockedLevels::Parse(ProfileKeys::UnlockedLevels.Get(GetProfile()), &damaged);
  // The record is parsed again on each load of the page, so the flag keeps one damaged record from
  // filling the log.
  if (damaged && !reportedDamagedLevels_) {
    reportedDamagedLevels_ = true;
    GetLog().Error(
        "CW: Menu: the won-level record \"UnlockedLevels\" is damaged; its damaged entries show "
        "as not won and the record is left as it is");
  }
}

bool Menu::IsSpecialLevel(int mode, int level) const {
  // Turns away a mode and level without a place in the record before `mode` is used as a subscript
  // below.
  if (::UnlockedLevels::Index(mode, level) < 0) return false;
  // The draw is stored counting from 0, so a stored 4 marks level 5. Once the special level is
  // completed it stops counting as special until the next draw clears the flag.
  return ProfileKeys::SpecialLevelOfMode[mode].Get(GetProfile()) == level - 1 &&
         ProfileKeys::SpecialLevelCompleteOfMode[mode].Get(GetProfile()) == 0;
}

void Menu::LoadLevelSelect() {
  ProfileStore& profile = GetProfile();
  int mode = ProfileKeys::GameMode.Get(profile);
  if (mode < 0 || mode > GameModes::Extreme) {
    // Not a state the game reaches; a damaged profile. Show the nearest mode.
    const int fixed = mode < 0 ? 0 : GameModes::Extreme;
    GetLog().Error("CW: Menu: \"GameMode\" " + std::to_string(mode) + " is out of range; set to " +
                   std::to_string(fixed));
    // Written back because SetLevelLockCovers and LevelSelect read the mode from the profile again
    // instead of taking it from here.
    ProfileKeys::GameMode.Set(profile, fixed);
    mode = fixed;
  }
  // The draw has to come before the covers, which ask IsSpecialLevel for the current special level
  // and would otherwise mark the previous one.
  SetSpecialLevels();
  SetLevelLockCovers();
  if (const Color* c = At(ModeColor, mode)) {
    for (const auto& item : LevelSelectTextItems)
      if (Text* t = item.Get()) t->Color = *c;
    for (const auto& b : ModeDirectionButtons) Tint(b.Get(), *c);
  }
  if (const auto* title = At(LevelSelectTextItems, 0))
    SetText(*title, std::string(GameModes::Name(mode)));
  ShowModeArrows(mode);
  LevelSelectDisplay(mode == GameModes::Extreme);
}

// Button 1 steps the mode up and button 0 steps it down; each is hidden at its own end of the
// range.
void Menu::ShowModeArrows(int mode) {
  SetShown(Get(At(ModeDirectionButtons, 1)), mode != GameModes::Extreme);
  SetShown(Get(At(ModeDirectionButtons, 0)), mode != 0);
}

void Menu::SetLevelLockCovers() {
  const int m = ProfileKeys::GameMode.Get(GetProfile());
  // Refreshes the UnlockedLevels member that the loop reads. LevelSelectDisplay tests the same
  // member for the extreme cover, so LoadLevelSelect calls it after this method.
  CheckAndSetUnlockedLevels("Load");
  bool special = false;
  for (int i = 0; i < 10; ++i) {
    SceneObject* cover = Get(At(LevelLockCovers, i));
    // The daily reward and won images are looked up under the cover's parent, so a slot without a
    // cover shows no change to either.
    SceneObject* slot = cover ? cover->Parent() : nullptr;
    SetShown(cover, !::UnlockedLevels::IsOpen(UnlockedLevels, m, i + 1));
    const bool today = IsSpecialLevel(m, i + 1);
    // Gathered over all ten levels, so the note stays on when the special level is followed by
    // ordinary ones.
    special |= today;
    SetShown(slot ? slot->FindChild("DailyRewardImage") : nullptr, today);
    const int index = ::UnlockedLevels::Index(m, i + 1);
    SetShown(slot ? slot->FindChild("WonImage") : nullptr,
             index >= 0 && UnlockedLevels[static_cast<size_t>(index)] != 0);
  }
  SetShown(SpecialLevelNote, special);
}

// The extreme mode swaps the ten level buttons for the single one at index 10. Its cover is set
// here, as the loop in SetLevelLockCovers stops at index 9.
void Menu::LevelSelectDisplay(bool extreme) {
  for (int i = 0; i < 10; ++i) SetShown(Get(At(LevelButtonObjects, i)), !extreme);
  SetShown(Get(At(LevelButtonObjects, 10)), extreme);
  if (extreme)
    SetShown(Get(At(LevelLockCovers, 10)), !::UnlockedLevels::IsExtremeOpen(UnlockedLevels));
}

void Menu::ModeSelectButtons(bool direction) {
  const int mode = ProfileKeys::GameMode.Get(GetProfile()) + (direction ? 1 : -1);
  if (mode < 0 || mode > GameModes::Extreme)
    return;  // the arrow that would leave the range is hidden
  ProfileKeys::GameMode.Set(GetProfile(), mode);
  ShowModeArrows(mode);
  LoadLevelSelect();
}

void Menu::LevelSelect(int level) {
  // The extreme button arrives as 11 and starts level 1 of the stored mode. Its hidden cover is
  // what counts as unlocked, so a missing cover keeps the battle from starting.
  if (level == 11) {
    SceneObject* cover = Get(At(LevelLockCovers, 10));
    if (cover && !cover->ActiveSelf()) StartLevel(1);
    return;
  }
  if (level < 1 || level > 10) return;
  const int mode = ProfileKeys::GameMode.Get(GetProfile());
  // Stored before StartLevel, which puts this value in the trace and then loads the battle scene.
  ProfileKeys::SpecialLevel.Set(GetProfile(), IsSpecialLevel(mode, level) ? 1 : 0);
  StartLevel(level);
}

void Menu::StartLevel(int level) {
  ProfileStore& profile = GetProfile();
  // Must precede the payment: both costs below are worked out from the stored boost levels, so
  // lowering them afterwards would charge for boosts the battle does not get.
  FixBoosts();
  ProfileKeys::Currency.Set(profile, ProfileKeys::Currency.Get(profile) - CurrencyNeededToStart());
  ProfileKeys::Gems.Set(profile, ProfileKeys::Gems.Get(profile) - GemsNeededToStart());
  ProfileKeys::CurentLevel.Set(profile, level);
  if (GetTrace().Enabled()) {
    GetTrace().Emit("level_start", {{"mode", ProfileKeys::GameMode.Get(profile)},
                                    {"level", level},
                                    {"special", ProfileKeys::SpecialLevel.Get(profile)},
                                    {"currency", ProfileKeys::Currency.Get(profile)},
                                    {"gems", ProfileKeys::Gems.Get(profile)},
                                    {"boostSpeed", ProfileKeys::BoostSpeed.Get(profile)},
                                    {"boostPower", ProfileKeys::BoostPower.Get(profile)},
                                    {"boostHealth", ProfileKeys::BoostHealth.Get(profile)},
                                    {"boostArmor", ProfileKeys::BoostArmor.Get(profile)}});
  }
  LoadingScreenManager::LoadScene(GetScenes(), kBattleScene);
}

// Lowers boosts the balances cannot pay for, all boosts of a level together. Each test works the
// cost out again from the levels just stored. With boosts 3, 2, 0, 0 and too few gems they become
// 2, 2, 0, 0; if the currency then falls short, 1, 1, 0, 0; and if it still does, all become 0.
void Menu::FixBoosts() {
  ProfileStore& profile = GetProfile();
  auto lower = [&](int from, int to) {
    for (const GarageStats::Stat& stat : GarageStats::All)
      if (stat.Boost.Get(profile) == from) stat.Boost.Set(profile, to);
  };
  if (ProfileKeys::Gems.Get(profile) < GemsNeededToStart()) lower(3, 2);
  if (ProfileKeys::Currency.Get(profile) >= CurrencyNeededToStart()) return;
  lower(2, 1);
  if (ProfileKeys::Currency.Get(profile) >= CurrencyNeededToStart()) return;
  lower(1, 0);
}
