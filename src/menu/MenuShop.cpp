// The shop page: cars, stat points, the gem trade and the membership marks.
#include "ProfileStore.h"
#include "menu/Menu.h"
#include "menu/MenuWidgets.h"
#include "profile/ProfileKeys.h"

using namespace menu_widgets;

namespace {

struct CarOffer {
  IntKey OwnedKey;
  int Price;
  const char* Line;
};
// Cars 1 and 2; car 0 is always owned.
const CarOffer kCars[] = {{ProfileKeys::Car1, 500, "Purchase for 500 "},
                          {ProfileKeys::Car2, 750, "Purchase for 750 "}};

struct StatOffer {
  IntKey BalanceKey;
  int Price;
  int Points;
  const char* Title;
  const char* PriceText;
  int Icon;
};
const StatOffer kStatOffers[] = {
    {ProfileKeys::Currency, 2500, 1, "Buy 1 Stat Point", "2,500 ", 0},
    {ProfileKeys::Currency, 10000, 5, "Buy 5 Stat Point", "10,000 ", 0},
    {ProfileKeys::Gems, 200, 10, "Buy 10 Stat Point", "200 ", 1},
};

constexpr int kTradeGems = 25;
constexpr int kTradeCurrency = 2500;

}  // namespace

void Menu::SetShopMenu() {
  ProfileStore& profile = GetProfile();
  const int gems = ProfileKeys::Gems.Get(profile);
  const int currency = ProfileKeys::Currency.Get(profile);
  for (int c = 1; c <= 2; ++c) {
    SceneObject* b = Get(At(ShopCarButtons, c));
    const CarOffer& car = kCars[c - 1];
    if (car.OwnedKey.Get(profile) == 1) {
      SetShown(Child(b, "Price"), false);
      Tint(b, ColorSelected);
    } else {
      Tint(b, gems >= car.Price ? ColorSelected : ColorUnselected);
    }
  }
  const int inUse = ProfileKeys::Cars.Get(profile);
  for (int c = 0; c < 3; ++c) SetShown(Child(Get(At(ShopCarButtons, c)), "Check"), false);
  SetShown(Child(Get(At(ShopCarButtons, inUse)), "Check"), true);

  Tint(ShopTradeCurrency.Get(), gems >= kTradeGems ? ColorSelected : ColorUnselected);
  for (int o = 0; o < 3; ++o) {
    const StatOffer& offer = kStatOffers[o];
    const int balance = o == 2 ? gems : currency;
    Tint(At(ShopBuyStatsButtons, o), balance >= offer.Price ? ColorSelected : ColorUnselected);
  }
  const bool tier1 = ProfileKeys::VIP1.Get(profile) == 1;
  const bool tier2 = ProfileKeys::VIP2.Get(profile) == 1;
  SetShown(Get(At(VIPCheckMarks, 0)), !tier1);
  SetShown(Get(At(VIPCheckMarks, 1)), tier1);
  SetShown(Get(At(VIPCheckMarks, 2)), !tier2);
  SetShown(Get(At(VIPCheckMarks, 3)), tier2);
}

void Menu::ShopCarButton(int car) {
  ProfileStore& profile = GetProfile();
  if (car == 0) {
    if (ProfileKeys::Cars.Get(profile) != 0) ProfileKeys::Cars.Set(profile, 0);
    return;
  }
  const CarOffer& offer = kCars[car - 1];
  if (ProfileKeys::Cars.Get(profile) != car && offer.OwnedKey.Get(profile) == 1) {
    ProfileKeys::Cars.Set(profile, car);
  } else if (offer.OwnedKey.Get(profile) != 1 && ProfileKeys::Gems.Get(profile) >= offer.Price) {
    ShopCarToBuy = car;
    OpenPopUp(2);
  }
}

void Menu::ShopCarButton0() { ShopCarButton(0); }
void Menu::ShopCarButton1() { ShopCarButton(1); }
void Menu::ShopCarButton2() { ShopCarButton(2); }

void Menu::FillCarPopUp() {
  if (ShopCarToBuy != 1 && ShopCarToBuy != 2) return;
  if (Image* i = ShopPopUpCarImage.Get())
    if (const Sprite* s = At(CarSpritesSideways, ShopCarToBuy)) i->Picture = *s;
  SetText(ShopPopUpText, kCars[ShopCarToBuy - 1].Line);
}

void Menu::BuyCarYes() {
  if (ShopCarToBuy != 1 && ShopCarToBuy != 2) return;
  ProfileStore& profile = GetProfile();
  const CarOffer& offer = kCars[ShopCarToBuy - 1];
  // The balance may have changed since the pop-up opened: the test is made again here.
  if (offer.OwnedKey.Get(profile) != 1 && ProfileKeys::Gems.Get(profile) >= offer.Price) {
    ProfileKeys::Gems.Set(profile, ProfileKeys::Gems.Get(profile) - offer.Price);
    offer.OwnedKey.Set(profile, 1);
    HidePopUp();
    EmitPurchase("car" + std::to_string(ShopCarToBuy));
  }
}

void Menu::BuyCarNo() { HidePopUp(); }

void Menu::ShopBuyStatsButton(int offer, const IntKey& balanceKey, int price) {
  if (balanceKey.Get(GetProfile()) >= price) {
    ShopStatsToBuy = offer;
    OpenPopUp(3);
  }
}

void Menu::ShopBuyStatsButton0() { ShopBuyStatsButton(0, ProfileKeys::Currency, 2500); }
void Menu::ShopBuyStatsButton1() { ShopBuyStatsButton(1, ProfileKeys::Currency, 10000); }
void Menu::ShopBuyStatsButton2() { ShopBuyStatsButton(2, ProfileKeys::Gems, 200); }

void Menu::FillStatsPopUp() {
  if (ShopStatsToBuy < 0 || ShopStatsToBuy > 2) return;
  const StatOffer& offer = kStatOffers[ShopStatsToBuy];
  if (const auto* title = At(ShopPopUpBuyStatsText, 0)) SetText(*title, offer.Title);
  if (const auto* priceText = At(ShopPopUpBuyStatsText, 1)) SetText(*priceText, offer.PriceText);
  if (Image* i = ShopPopUpBuyStatsImage.Get())
    if (const Sprite* s = At(ShopPopUpBuyStatsSprites, offer.Icon)) i->Picture = *s;
}

void Menu::BuyStatsYes() {
  if (ShopStatsToBuy < 0 || ShopStatsToBuy > 2) return;
  ProfileStore& profile = GetProfile();
  const StatOffer& offer = kStatOffers[ShopStatsToBuy];
  if (offer.BalanceKey.Get(profile) < offer.Price) return;
  offer.BalanceKey.Set(profile, offer.BalanceKey.Get(profile) - offer.Price);
  ProfileKeys::StatsToSpend.Set(profile,
                                AddClamped(ProfileKeys::StatsToSpend.Get(profile), offer.Points));
  HidePopUp();
  EmitPurchase("stats" + std::to_string(offer.Points));
}

void Menu::BuyStatsNo() { HidePopUp(); }

void Menu::ShopTradeCurrencyButton() {
  ProfileStore& profile = GetProfile();
  if (ProfileKeys::Gems.Get(profile) < kTradeGems) return;
  ProfileKeys::Gems.Set(profile, ProfileKeys::Gems.Get(profile) - kTradeGems);
  ProfileKeys::Currency.Set(profile,
                            AddClamped(ProfileKeys::Currency.Get(profile), kTradeCurrency));
  EmitPurchase("trade");
}
