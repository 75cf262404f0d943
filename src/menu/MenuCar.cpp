// The car page: spending stat points.
#include <cmath>

#include "ProfileStore.h"
#include "menu/GarageStats.h"
#include "menu/Menu.h"
#include "menu/MenuWidgets.h"
#include "profile/ProfileKeys.h"
#include "profile/ProfileLimits.h"

using namespace menu_widgets;

// Only reads the profile and repaints from it; AddStat does not call it, so a spent point shows
// once this runs again.
void Menu::SetCarMenu() {
  ProfileStore& profile = GetProfile();
  const int points = ProfileKeys::StatsToSpend.Get(profile);
  if (Text* t = StatsText.Get()) {
    t->Value = "Stat points to spend: " + std::to_string(points);
    t->Color = points >= 1 ? Color{0.0f, 1.0f, 0.0f, 1.0f} : Color{1.0f, 0.0f, 0.0f, 1.0f};
  }
  for (int s = 0; s < 4; ++s) {
    // A point counts as two percent: 30 points fill 0.6 of the bar and read "60%".
    const int v = GarageStats::All[static_cast<size_t>(s)].Points.Get(profile);
    if (const auto* bar = At(StatsImages, s); bar && bar->Get())
      bar->Get()->SetFillAmount(static_cast<float>(v) * 2.0f / 100.0f);
    if (const auto* percent = At(CarStatPercentText, s))
      SetText(*percent, std::to_string(std::lround(static_cast<double>(v) * 2.0)) + "%");
    Tint(At(AddStatsButtons, s), points > 0 ? ColorSelected : ColorUnselected);
  }
}

// Moves one point from the unspent pool to the stat behind `key`. With an empty pool or a stat at
// kStatMax nothing is written, so neither limit is passed.
void Menu::AddStat(const IntKey& key) {
  ProfileStore& profile = GetProfile();
  if (ProfileKeys::StatsToSpend.Get(profile) > 0 && key.Get(profile) < ProfileLimits::kStatMax) {
    ProfileKeys::StatsToSpend.Set(profile, ProfileKeys::StatsToSpend.Get(profile) - 1);
    key.Set(profile, key.Get(profile) + 1);
  }
}
