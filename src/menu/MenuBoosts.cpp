// The boosts page: choosing the boost levels that every level start pays for.
#include <string_view>

#include "Log.h"
#include "ProfileStore.h"
#include "menu/Menu.h"
#include "menu/MenuWidgets.h"
#include "profile/ProfileKeys.h"

using namespace menu_widgets;

void Menu::SetBoostMenu() {
  ProfileStore& profile = GetProfile();
  const std::vector<ComponentRef<Image>>* rows[] = {&BoostSpeed, &BoostPower, &BoostHealth,
                                                    &BoostArmor};
  const IntKey keys[] = {ProfileKeys::BoostSpeed, ProfileKeys::BoostPower, ProfileKeys::BoostHealth,
                         ProfileKeys::BoostArmor};
  for (int b = 0; b < 4; ++b) {
    const int v = keys[b].Get(profile);
    if (v < 0 || v > 3) {
      GetLog().Error("CW: Menu: SetBoosts() Failed to set Image Color");
      return;
    }
    for (int n = 0; n < 3; ++n) Tint(At(*rows[b], n), v == n + 1 ? ColorSelected : ColorUnselected);
  }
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
    SetMenus(1);
  }
  if (!isCurrency && ProfileKeys::Gems.Get(profile) < GemsNeededToStart()) {
    ppboost.Set(profile, 0);
    SetMenus(1);
  }
}

void Menu::BoostSpeedButton1() {
  SetBoostButton(ProfileKeys::BoostSpeed, ProfileKeys::Currency, 0, 1);
}
void Menu::BoostSpeedButton2() {
  SetBoostButton(ProfileKeys::BoostSpeed, ProfileKeys::Currency, 0, 2);
}
void Menu::BoostSpeedButton3() { SetBoostButton(ProfileKeys::BoostSpeed, ProfileKeys::Gems, 0, 3); }
void Menu::BoostPowerButton1() {
  SetBoostButton(ProfileKeys::BoostPower, ProfileKeys::Currency, 0, 1);
}
void Menu::BoostPowerButton2() {
  SetBoostButton(ProfileKeys::BoostPower, ProfileKeys::Currency, 0, 2);
}
void Menu::BoostPowerButton3() { SetBoostButton(ProfileKeys::BoostPower, ProfileKeys::Gems, 0, 3); }
void Menu::BoostHealthButton1() {
  SetBoostButton(ProfileKeys::BoostHealth, ProfileKeys::Currency, 0, 1);
}
void Menu::BoostHealthButton2() {
  SetBoostButton(ProfileKeys::BoostHealth, ProfileKeys::Currency, 0, 2);
}
void Menu::BoostHealthButton3() {
  SetBoostButton(ProfileKeys::BoostHealth, ProfileKeys::Gems, 0, 3);
}
void Menu::BoostArmorButton1() {
  SetBoostButton(ProfileKeys::BoostArmor, ProfileKeys::Currency, 0, 1);
}
void Menu::BoostArmorButton2() {
  SetBoostButton(ProfileKeys::BoostArmor, ProfileKeys::Currency, 0, 2);
}
void Menu::BoostArmorButton3() { SetBoostButton(ProfileKeys::BoostArmor, ProfileKeys::Gems, 0, 3); }
