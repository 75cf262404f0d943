// The shop page: cars, stat points, the gem trade and the membership marks.
#include <string>

#include "ProfileStore.h"
#include "menu/GaragePrices.h"
#include "menu/Menu.h"
#include "menu/MenuWidgets.h"
#include "profile/ProfileKeys.h"

using namespace menu_widgets;

namespace {

// Cars 1 and 2 can be bought; car 0 is always owned.
const IntKey kCarOwned[] = {ProfileKeys::Car1, ProfileKeys::Car1, ProfileKeys::Car2};

bool Sold(int car) { return car >= 1 && car < static_cast<int>(GaragePrices::Cars.size()); }
bool Offered(int offer) {
  return offer >= 0 && offer < static_cast<int>(GaragePrices::StatPacks.size());
}

}  // namespace

void Menu::SetShopMenu() {
  ProfileStore& profile = GetProfile();
  const int gems = ProfileKeys::Gems.Get(profile);
  const int currency = ProfileKeys::Currency.Get(profile);
  for (int c = 1; Sold(c); ++c) {
    SceneObject* b = Get(At(ShopCarButtons, c));
    if (kCarOwned[c].Get(profile) == 1) {
      SetShown(Child(b, "Price"), false);
      Tint(b, ColorSelected);
    } else {
      Tint(b, gems >= GaragePrices::Cars[static_cast<size_t>(c)].Amount ? ColorSelected
                                                                        : ColorUnselected);
    }
  }
  const int inUse = ProfileKeys::Cars.Get(profile);
  for (int c = 0; c < 3; ++c) SetShown(Child(Get(At(ShopCarButtons, c)), "Check"), false);
  SetShown(Child(Get(At(ShopCarButtons, inUse)), "Check"), true);

  const GaragePrices::Price& give = GaragePrices::Trade[0];
  Tint(ShopTradeCurrency.Get(), GaragePrices::Balance(give.In).Get(profile) >= give.Amount
                                    ? ColorSelected
                                    : ColorUnselected);
  for (int o = 0; Offered(o); ++o) {
    const GaragePrices::Price& cost = GaragePrices::StatPacks[static_cast<size_t>(o)].Cost;
    const int balance = cost.In == GaragePrices::Paid::Gems ? gems : currency;
    Tint(At(ShopBuyStatsButtons, o), balance >= cost.Amount ? ColorSelected : ColorUnselected);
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
  if (!Sold(car)) return;
  const IntKey& owned = kCarOwned[car];
  if (ProfileKeys::Cars.Get(profile) != car && owned.Get(profile) == 1) {
    ProfileKeys::Cars.Set(profile, car);
  } else if (owned.Get(profile) != 1 && ProfileKeys::Gems.Get(profile) >=
                                            GaragePrices::Cars[static_cast<size_t>(car)].Amount) {
    ShopCarToBuy = car;
    OpenPopUp(2);
  }
}

void Menu::FillCarPopUp() {
  if (!Sold(ShopCarToBuy)) return;
  if (Image* i = ShopPopUpCarImage.Get())
    if (const Sprite* s = At(CarSpritesSideways, ShopCarToBuy)) i->Picture = *s;
  SetText(ShopPopUpText,
          "Purchase for " +
              std::to_string(GaragePrices::Cars[static_cast<size_t>(ShopCarToBuy)].Amount) + " ");
}

void Menu::BuyCarYes() {
  if (!Sold(ShopCarToBuy)) return;
  ProfileStore& profile = GetProfile();
  const IntKey& owned = kCarOwned[ShopCarToBuy];
  const GaragePrices::Price& price = GaragePrices::Cars[static_cast<size_t>(ShopCarToBuy)];
  const IntKey balance = GaragePrices::Balance(price.In);
  // The balance may have changed since the pop-up opened: the test is made again here.
  if (owned.Get(profile) != 1 && balance.Get(profile) >= price.Amount) {
    balance.Set(profile, balance.Get(profile) - price.Amount);
    owned.Set(profile, 1);
    HidePopUp();
    EmitPurchase("car" + std::to_string(ShopCarToBuy));
  }
}

void Menu::ShopBuyStatsButton(int offer) {
  if (!Offered(offer)) return;
  const GaragePrices::Price& cost = GaragePrices::StatPacks[static_cast<size_t>(offer)].Cost;
  if (GaragePrices::Balance(cost.In).Get(GetProfile()) >= cost.Amount) {
    ShopStatsToBuy = offer;
    OpenPopUp(3);
  }
}

void Menu::FillStatsPopUp() {
  if (!Offered(ShopStatsToBuy)) return;
  const GaragePrices::StatPack& pack = GaragePrices::StatPacks[static_cast<size_t>(ShopStatsToBuy)];
  if (const auto* title = At(ShopPopUpBuyStatsText, 0))
    SetText(*title, "Buy " + std::to_string(pack.Points) + " Stat Point");
  if (const auto* priceText = At(ShopPopUpBuyStatsText, 1))
    SetText(*priceText, GaragePrices::Grouped(pack.Cost.Amount) + " ");
  // The icons are the currency's (0) and the gem's (1).
  const int icon = pack.Cost.In == GaragePrices::Paid::Gems ? 1 : 0;
  if (Image* i = ShopPopUpBuyStatsImage.Get())
    if (const Sprite* s = At(ShopPopUpBuyStatsSprites, icon)) i->Picture = *s;
}

void Menu::BuyStatsYes() {
  if (!Offered(ShopStatsToBuy)) return;
  ProfileStore& profile = GetProfile();
  const GaragePrices::StatPack& pack = GaragePrices::StatPacks[static_cast<size_t>(ShopStatsToBuy)];
  const IntKey balance = GaragePrices::Balance(pack.Cost.In);
  if (balance.Get(profile) < pack.Cost.Amount) return;
  balance.Set(profile, balance.Get(profile) - pack.Cost.Amount);
  ProfileKeys::StatsToSpend.Set(profile,
                                AddClamped(ProfileKeys::StatsToSpend.Get(profile), pack.Points));
  HidePopUp();
  EmitPurchase("stats" + std::to_string(pack.Points));
}

void Menu::ShopTradeCurrencyButton() {
  ProfileStore& profile = GetProfile();
  const auto& [give, get] = GaragePrices::Trade;
  const IntKey from = GaragePrices::Balance(give.In);
  const IntKey to = GaragePrices::Balance(get.In);
  if (from.Get(profile) < give.Amount) return;
  from.Set(profile, from.Get(profile) - give.Amount);
  to.Set(profile, AddClamped(to.Get(profile), get.Amount));
  EmitPurchase("trade");
}
