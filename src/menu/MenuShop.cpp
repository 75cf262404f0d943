// The shop page: cars, stat points, the gem trade and the membership marks.
#include "ProfileStore.h"
#include "menu/Menu.h"
#include "menu/MenuWidgets.h"

using namespace menu_widgets;

namespace {

// A car sold for gems. Line repeats the price as text for the pop-up, so it must change together
// with Price.
struct CarOffer {
  const char* OwnedKey;
  int Price;
  const char* Line;
};
// Cars 1 and 2; car 0 is always owned.
const CarOffer kCars[] = {{"Car1", 500, "Purchase for 500 "}, {"Car2", 750, "Purchase for 750 "}};

// A bundle of stat points. BalanceKey names the balance that pays, PriceText is Price as shown to
// the player, and Icon is an index into ShopPopUpBuyStatsSprites.
struct StatOffer {
  const char* BalanceKey;
  int Price;
  int Points;
  const char* Title;
  const char* PriceText;
  int Icon;
};
// The row number is the offer number the buttons pass, and SetShopMenu takes row 2 as the one paid
// in gems. Reordering the rows means changing both.
const StatOffer kStatOffers[] = {
    {"Currency", 2500, 1, "Buy 1 Stat Point", "2,500 ", 0},
    {"Currency", 10000, 5, "Buy 5 Stat Point", "10,000 ", 0},
    {"Gems", 200, 10, "Buy 10 Stat Point", "200 ", 1},
};

constexpr int kTradeGems = 25;
constexpr int kTradeCurrency = 2500;

}  // namespace

void Menu::SetShopMenu() {
  ProfileStore& profile = GetProfile();
  const int gems = profile.GetInt("Gems");
  const int currency = profile.GetInt("Currency");
  for (int c = 1; c <= 2; ++c) {
    SceneObject* b = Get(At(ShopCarButtons, c));
    // kCars starts at car 1, hence the shift by one.
    const CarOffer& car = kCars[c - 1];
    if (profile.GetInt(car.OwnedKey) == 1) {
      SetShown(Child(b, "Price"), false);
      Tint(b, ColorSelected);
    } else {
      Tint(b, gems >= car.Price ? ColorSelected : ColorUnselected);
    }
  }
  const int inUse = profile.GetInt("Cars");
  // All check marks are cleared before one is shown, so the mark of the car used before does not
  // linger.
  for (int c = 0; c < 3; ++c) SetShown(Child(Get(At(ShopCarButtons, c)), "Check"), false);
  SetShown(Child(Get(At(ShopCarButtons, inUse)), "Check"), true);

  Tint(ShopTradeCurrency.Get(), gems >= kTradeGems ? ColorSelected : ColorUnselected);
  for (int o = 0; o < 3; ++o) {
    const StatOffer& offer = kStatOffers[o];
    const int balance = o == 2 ? gems : currency;
    Tint(At(ShopBuyStatsButtons, o), balance >= offer.Price ? ColorSelected : ColorUnselected);
  }
  const bool tier1 = profile.GetInt("VIP1") == 1;
  const bool tier2 = profile.GetInt("VIP2") == 1;
  // The marks work in pairs, 0 and 1 for "VIP1", 2 and 3 for "VIP2". One of each pair shows: the
  // first while the entry is not 1, the second once it is.
  SetShown(Get(At(VIPCheckMarks, 0)), !tier1);
  SetShown(Get(At(VIPCheckMarks, 1)), tier1);
  SetShown(Get(At(VIPCheckMarks, 2)), !tier2);
  SetShown(Get(At(VIPCheckMarks, 3)), tier2);
}

// An owned car is put to use at once, and one that can be afforded opens the purchase pop-up.
// Pressing the car in use, or one that costs too much, does nothing.
void Menu::ShopCarButton(int car) {
  ProfileStore& profile = GetProfile();
  if (car == 0) {
    if (profile.GetInt("Cars") != 0) profile.SetInt("Cars", 0);
    return;
  }
  const CarOffer& offer = kCars[car - 1];
  if (profile.GetInt("Cars") != car && profile.GetInt(offer.OwnedKey) == 1) {
    profile.SetInt("Cars", car);
  } else if (profile.GetInt(offer.OwnedKey) != 1 && profile.GetInt("Gems") >= offer.Price) {
    // Remembered for FillCarPopUp and BuyCarYes, which get no car number of their own.
    ShopCarToBuy = car;
    OpenPopUp(2);
  }
}

void Menu::ShopCarButton0() { ShopCarButton(0); }
void Menu::ShopCarButton1() { ShopCarButton(1); }
void Menu::ShopCarButton2() { ShopCarButton(2); }

void Menu::FillCarPopUp() {
  // ShopCarToBuy starts at 0, which would index kCars at -1.
  if (ShopCarToBuy != 1 && ShopCarToBuy != 2) return;
  if (Image* i = ShopPopUpCarImage.Get())
    if (const Sprite* s = At(CarSpritesSideways, ShopCarToBuy)) i->Picture = *s;
  SetText(ShopPopUpText, kCars[ShopCarToBuy - 1].Line);
}

// Buying only marks the car as owned; "Cars" is unchanged, so the player picks it with another
// press on its button. If the test fails, nothing is written and the pop-up stays open.
void Menu::BuyCarYes() {
  if (ShopCarToBuy != 1 && ShopCarToBuy != 2) return;
  ProfileStore& profile = GetProfile();
  const CarOffer& offer = kCars[ShopCarToBuy - 1];
  // The balance may have changed since the pop-up opened: the test is made again here.
  if (profile.GetInt(offer.OwnedKey) != 1 && profile.GetInt("Gems") >= offer.Price) {
    profile.SetInt("Gems", profile.GetInt("Gems") - offer.Price);
    profile.SetInt(offer.OwnedKey, 1);
    HidePopUp();
    EmitPurchase("car" + std::to_string(ShopCarToBuy));
  }
}

void Menu::BuyCarNo() { HidePopUp(); }

// The balance and price passed in only decide whether the pop-up opens. BuyStatsYes charges from
// kStatOffers, so the values in the three buttons below must match its rows.
void Menu::ShopBuyStatsButton(int offer, const std::string& balanceKey, int price) {
  if (GetProfile().GetInt(balanceKey) >= price) {
    ShopStatsToBuy = offer;
    OpenPopUp(3);
  }
}

void Menu::ShopBuyStatsButton0() { ShopBuyStatsButton(0, "Currency", 2500); }
void Menu::ShopBuyStatsButton1() { ShopBuyStatsButton(1, "Currency", 10000); }
void Menu::ShopBuyStatsButton2() { ShopBuyStatsButton(2, "Gems", 200); }

void Menu::FillStatsPopUp() {
  if (ShopStatsToBuy < 0 || ShopStatsToBuy > 2) return;
  const StatOffer& offer = kStatOffers[ShopStatsToBuy];
  if (const auto* title = At(ShopPopUpBuyStatsText, 0)) SetText(*title, offer.Title);
  if (const auto* priceText = At(ShopPopUpBuyStatsText, 1)) SetText(*priceText, offer.PriceText);
  if (Image* i = ShopPopUpBuyStatsImage.Get())
    if (const Sprite* s = At(ShopPopUpBuyStatsSprites, offer.Icon)) i->Picture = *s;
}

// Takes the offer kept by ShopBuyStatsButton and tests the balance again before charging. The
// points land in "StatsToSpend", from where AddStat hands them out on the car page.
void Menu::BuyStatsYes() {
  if (ShopStatsToBuy < 0 || ShopStatsToBuy > 2) return;
  ProfileStore& profile = GetProfile();
  const StatOffer& offer = kStatOffers[ShopStatsToBuy];
  // Short of the price, nothing is written and the pop-up stays open.
  if (profile.GetInt(offer.BalanceKey) < offer.Price) return;
  profile.SetInt(offer.BalanceKey, profile.GetInt(offer.BalanceKey) - offer.Price);
  profile.SetInt("StatsToSpend", AddClamped(profile.GetInt("StatsToSpend"), offer.Points));
  HidePopUp();
  // Named by the number of points, not by the offer: offer 1 is reported as "stats5".
  EmitPurchase("stats" + std::to_string(offer.Points));
}

void Menu::BuyStatsNo() { HidePopUp(); }

// Trades at once, with no pop-up to confirm, one lot for each press: 60 gems become 35 and
// currency grows by 2500.
void Menu::ShopTradeCurrencyButton() {
  ProfileStore& profile = GetProfile();
  if (profile.GetInt("Gems") < kTradeGems) return;
  profile.SetInt("Gems", profile.GetInt("Gems") - kTradeGems);
  profile.SetInt("Currency", AddClamped(profile.GetInt("Currency"), kTradeCurrency));
  EmitPurchase("trade");
}
