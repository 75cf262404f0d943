// The boosts page: choosing the boost levels that every level start pays for.
#include "Log.h"
#include "ProfileStore.h"
#include "menu/Menu.h"
#include "menu/MenuWidgets.h"

using namespace menu_widgets;

// The rows and the keys run in parallel, so their order must stay the same. Button n stands for
// level n + 1: a stored 2 tints the middle button, and a stored 0 leaves all three unselected.
void Menu::SetBoostMenu() {
  ProfileStore& profile = GetProfile();
  const std::vector<ComponentRef<Image>>* rows[] = {&BoostSpeed, &BoostPower, &BoostHealth,
                                                    &BoostArmor};
  const char* const keys[] = {"BoostSpeed", "BoostPower", "BoostHealth", "BoostArmor"};
  for (int b = 0; b < 4; ++b) {
    const int v = profile.GetInt(keys[b]);
    // A value out of range ends the redraw at that row, and the rows after it keep their earlier
    // tint.
    if (v < 0 || v > 3) {
      GetLog().Error("CW: Menu: SetBoosts() Failed to set Image Color");
      return;
    }
    for (int n = 0; n < 3; ++n) Tint(At(*rows[b], n), v == n + 1 ? ColorSelected : ColorUnselected);
  }
}

// Stores the new level first and tests it afterwards, because the start cost is worked out from
// the profile. Nothing is charged here; StartLevel takes the payment. With 1200 currency and speed
// at level 2 (1000), choosing power level 1 raises the need to 1500, so power goes back to 0 and
// the shop opens.
void Menu::SetBoostButton(const std::string& ppboost, const std::string& ppcost, int price,
                          int boostnuumber) {
  (void)price;  // every button passes 0: the cost comes from the start cost below
  ProfileStore& profile = GetProfile();
  // Pressing the level already chosen switches the boost off.
  if (profile.GetInt(ppboost) == boostnuumber) {
    profile.SetInt(ppboost, 0);
    return;
  }
  profile.SetInt(ppboost, boostnuumber);
  if (ppcost == "Currency" && profile.GetInt("Currency") < CurrencyNeededToStart()) {
    profile.SetInt(ppboost, 0);
    SetMenus(1);
  }
  if (ppcost == "Gems" && profile.GetInt("Gems") < GemsNeededToStart()) {
    profile.SetInt(ppboost, 0);
    SetMenus(1);
  }
}

void Menu::BoostSpeedButton1() { SetBoostButton("BoostSpeed", "Currency", 0, 1); }
void Menu::BoostSpeedButton2() { SetBoostButton("BoostSpeed", "Currency", 0, 2); }
// The named balance must match the start cost: levels 1 and 2 count in CurrencyNeededToStart,
// level 3 only in GemsNeededToStart.
void Menu::BoostSpeedButton3() { SetBoostButton("BoostSpeed", "Gems", 0, 3); }
void Menu::BoostPowerButton1() { SetBoostButton("BoostPower", "Currency", 0, 1); }
void Menu::BoostPowerButton2() { SetBoostButton("BoostPower", "Currency", 0, 2); }
void Menu::BoostPowerButton3() { SetBoostButton("BoostPower", "Gems", 0, 3); }
void Menu::BoostHealthButton1() { SetBoostButton("BoostHealth", "Currency", 0, 1); }
void Menu::BoostHealthButton2() { SetBoostButton("BoostHealth", "Currency", 0, 2); }
void Menu::BoostHealthButton3() { SetBoostButton("BoostHealth", "Gems", 0, 3); }
void Menu::BoostArmorButton1() { SetBoostButton("BoostArmor", "Currency", 0, 1); }
void Menu::BoostArmorButton2() { SetBoostButton("BoostArmor", "Currency", 0, 2); }
void Menu::BoostArmorButton3() { SetBoostButton("BoostArmor", "Gems", 0, 3); }
