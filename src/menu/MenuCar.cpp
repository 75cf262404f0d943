// The car page: spending stat points.
#include <cmath>

#include "ProfileStore.h"
#include "menu/Menu.h"
#include "menu/MenuWidgets.h"

using namespace menu_widgets;

namespace {

// Each point shows as 2 percent on the car page, so 50 points make a full bar.
constexpr int kStatLimit = 50;
const char* const kStatKeys[] = {"Speed", "Power", "Health", "Armor"};

}  // namespace

void Menu::SetCarMenu() {
  ProfileStore& profile = GetProfile();
  const int points = profile.GetInt("StatsToSpend");
  if (Text* t = StatsText.Get()) {
    t->Value = "Stat points to spend: " + std::to_string(points);
    t->Color = points >= 1 ? Color{0.0f, 1.0f, 0.0f, 1.0f} : Color{1.0f, 0.0f, 0.0f, 1.0f};
  }
  // The editor lists must follow the order of kStatKeys. A stat of 37 fills 0.74 of its bar and
  // reads "74%".
  for (int s = 0; s < 4; ++s) {
    const int v = profile.GetInt(kStatKeys[s]);
    if (const auto* bar = At(StatsImages, s); bar && bar->Get())
      bar->Get()->SetFillAmount(static_cast<float>(v) * 2.0f / 100.0f);
    if (const auto* percent = At(CarStatPercentText, s))
      SetText(*percent, std::to_string(std::lround(static_cast<double>(v) * 2.0)) + "%");
    Tint(At(AddStatsButtons, s), points > 0 ? ColorSelected : ColorUnselected);
  }
}

// Moves one point from the unspent pool to the stat, so their sum stays the same. With no points
// left, or with the stat at kStatLimit, nothing is written.
void Menu::AddStat(const std::string& key) {
  ProfileStore& profile = GetProfile();
  if (profile.GetInt("StatsToSpend") > 0 && profile.GetInt(key) < kStatLimit) {
    profile.SetInt("StatsToSpend", profile.GetInt("StatsToSpend") - 1);
    profile.SetInt(key, profile.GetInt(key) + 1);
  }
}

void Menu::AddStatSpeed() { AddStat("Speed"); }
void Menu::AddStatPower() { AddStat("Power"); }
void Menu::AddStatHealth() { AddStat("Health"); }
void Menu::AddStatArmor() { AddStat("Armor"); }
