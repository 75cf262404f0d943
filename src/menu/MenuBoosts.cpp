// The boosts page: choosing the boost levels that every level start pays for.
#include <string_view>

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

void Menu::SetBoostButton(const IntKey& ppboost, const IntKey& ppcost, int price,
                          int boostnuumber) {
  (void)price;  // every button passes 0: the cost comes from the start cost below
  ProfileStore& profile = GetProfile();
  if (ppboost.Get(profile) == boostnuumber) {
    ppboost.Set(profile, 0);
    return;
  }
  ppboost.Set(profile, boostnuumber);
  const bool isCurrency = std::string_view(ppcost.Name) == ProfileKeys::Currency.Name;
  if (isCurrency && ProfileKeys::Currency.Get(profile) < CurrencyNeededToStart()) {
    ppboost.Set(profile, 0);
    SetMenus(MenuPage::Shop);
  }
  if (!isCurrency && ProfileKeys::Gems.Get(profile) < GemsNeededToStart()) {
    ppboost.Set(profile, 0);
    SetMenus(MenuPage::Shop);
  }
}

void Menu::PressBoost(BoostButton button) {
  const GaragePrices::Paid paid =
      GaragePrices::BoostLevels[static_cast<size_t>(button.Level - 1)].In;
  SetBoostButton(button.Boost, GaragePrices::Balance(paid), 0, button.Level);
}
