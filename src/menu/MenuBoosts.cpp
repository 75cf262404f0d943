// The boosts page: choosing the boost levels that every level start pays for.
#include "Log.h"
#include "ProfileStore.h"
#include "menu/GaragePrices.h"
#include "menu/GarageStats.h"
#include "menu/Menu.h"
#include "menu/MenuWidgets.h"
#include "profile/ProfileKeys.h"

using namespace menu_widgets;

bool Menu::SetBoostMenu() {
  ProfileStore& profile = GetProfile();
  const std::vector<ComponentRef<Image>>* rows[] = {&BoostSpeed, &BoostPower, &BoostHealth,
                                                    &BoostArmor};
  for (int b = 0; b < 4; ++b) {
    const int v = GarageStats::All[static_cast<size_t>(b)].Boost.Get(profile);
    if (v < 0 || v > 3) {
      GetLog().Error("CW: Menu: SetBoosts() Failed to set Image Color");
      return false;
    }
    for (int n = 0; n < 3; ++n) Tint(At(*rows[b], n), v == n + 1 ? ColorSelected : ColorUnselected);
  }
  return true;
}

void Menu::PressBoost(BoostButton button) {
  ProfileStore& profile = GetProfile();
  if (button.Boost.Get(profile) == button.Level) {
    button.Boost.Set(profile, 0);
    return;
  }
  button.Boost.Set(profile, button.Level);
  // The start cost of every boost chosen, this one included, in what this level is paid in.
  const GaragePrices::Paid paid =
      GaragePrices::BoostLevels[static_cast<size_t>(button.Level - 1)].In;
  const int needed =
      paid == GaragePrices::Paid::Gems ? GemsNeededToStart() : CurrencyNeededToStart();
  if (GaragePrices::Balance(paid).Get(profile) < needed) {
    button.Boost.Set(profile, 0);
    NotEnough(paid);
    SetMenus(MenuPage::Shop);
  }
}
