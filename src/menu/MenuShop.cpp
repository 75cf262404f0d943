// The shop page: cars, stat points, the gem trade and the membership marks.
#include <iterator>
#include <string>

#include "ProfileStore.h"
#include "menu/GarageCars.h"
#include "menu/GaragePrices.h"
#include "menu/Menu.h"
#include "menu/MenuWidgets.h"
#include "profile/ProfileKeys.h"

using namespace menu_widgets;

namespace {

// Guards OwnedFlag and CarPrice, which use the number as a subscript without a test of their own.
// It also ends the loop over the cars in SetShopMenu.
bool Sold(int car) { return car >= 1 && car < static_cast<int>(GaragePrices::Cars.size()); }

// The owned flag of a car that is sold (cars 1 and 2; car 0 is always owned and has none).
const IntKey& OwnedFlag(int car) {
  static constexpr IntKey kFlags[] = {ProfileKeys::Car1, ProfileKeys::Car2};
  // A car added to the price table without an owned flag stops the build here instead of reading
  // past kFlags.
  static_assert(std::size(kFlags) == GaragePrices::Cars.size() - 1);
  // Car 0 has no flag, so the flags sit one place lower: car 1 reads kFlags[0].
  return kFlags[car - 1];
}
const GaragePrices::Price& CarPrice(int car) {
  return GaragePrices::Cars[static_cast<size_t>(car)];
}
// Does not check its argument; callers ask Offered first.
const GaragePrices::StatPack& Pack(int offer) {
  return GaragePrices::StatPacks[static_cast<size_t>(offer)];
}
bool Offered(int offer) {
  return offer >= 0 && offer < static_cast<int>(GaragePrices::StatPacks.size());
}

}  // namespace

void Menu::SetShopMenu() {
  ProfileStore& profile = GetProfile();
  for (int c = 1; Sold(c); ++c) {
    SceneObject* b = Get(At(ShopCarButtons, c));
    if (OwnedFlag(c).Get(profile) == 1) {
      SetShown(Child(b, "Price"), false);
      Tint(b, ColorSelected);
    } else {
      Tint(b, GaragePrices::Affords(profile, CarPrice(c)) ? ColorSelected : ColorUnselected);
    }
  }
  const int inUse = ProfileKeys::Cars.Get(profile);
  // All three checks are cleared before one is set, so a change of car leaves no second mark. A
  // stored car number outside the list shows none.
  for (int c = 0; c < 3; ++c) SetShown(Child(Get(At(ShopCarButtons, c)), "Check"), false);
  SetShown(Child(Get(At(ShopCarButtons, inUse)), "Check"), true);

  Tint(ShopTradeCurrency.Get(),
       GaragePrices::Affords(profile, GaragePrices::Trade[0]) ? ColorSelected : ColorUnselected);
  for (int o = 0; Offered(o); ++o) {
    Tint(At(ShopBuyStatsButtons, o),
         GaragePrices::Affords(profile, Pack(o).Cost) ? ColorSelected : ColorUnselected);
  }
  const bool tier1 = ProfileKeys::VIP1.Get(profile) == 1;
  const bool tier2 = ProfileKeys::VIP2.Get(profile) == 1;
  // The marks work in pairs, 0 and 1 for VIP1, 2 and 3 for VIP2, and one mark of each pair is
  // shown.
  SetShown(Get(At(VIPCheckMarks, 0)), !tier1);
  SetShown(Get(At(VIPCheckMarks, 1)), tier1);
  SetShown(Get(At(VIPCheckMarks, 2)), !tier2);
  SetShown(Get(At(VIPCheckMarks, 3)), tier2);
}

// An owned car is put in use at once. A car not yet owned opens the purchase pop-up when the
// balance covers it, and otherwise leads to NotEnough; no money moves here.
void Menu::ShopCarButton(int car) {
  ProfileStore& profile = GetProfile();
  if (car == 0) {
    if (ProfileKeys::Cars.Get(profile) != 0) ProfileKeys::Cars.Set(profile, 0);
    return;
  }
  if (!Sold(car)) return;
  const IntKey& owned = OwnedFlag(car);
  if (ProfileKeys::Cars.Get(profile) != car && owned.Get(profile) == 1) {
    ProfileKeys::Cars.Set(profile, car);
  } else if (owned.Get(profile) != 1) {
    if (GaragePrices::Affords(profile, CarPrice(car))) {
      // Set before the pop-up opens, because FillCarPopUp and BuyCarYes take the car from this
      // member.
      ShopCarToBuy = car;
      OpenPopUp(2);
    } else {
      NotEnough(CarPrice(car).In);
    }
  }
}

void Menu::FillCarPopUp() {
  if (!Sold(ShopCarToBuy)) return;
  if (Image* i = ShopPopUpCarImage.Get())
    if (const Sprite* s = At(CarSpritesSideways, ShopCarToBuy)) i->Picture = *s;
  SetText(ShopPopUpCarName, std::string(GarageCars::Names[static_cast<size_t>(ShopCarToBuy)]));
  SetText(ShopPopUpText, "Purchase for " + std::to_string(CarPrice(ShopCarToBuy).Amount) + " ");
}

void Menu::BuyCarYes() {
  if (!Sold(ShopCarToBuy)) return;
  ProfileStore& profile = GetProfile();
  const IntKey& owned = OwnedFlag(ShopCarToBuy);
  const GaragePrices::Price& price = CarPrice(ShopCarToBuy);
  const IntKey balance = GaragePrices::Balance(price.In);
  // The balance may have changed since the pop-up opened: the test is made again here.
  if (owned.Get(profile) != 1 && GaragePrices::Affords(profile, price)) {
    // The purchase sets only the balance and the owned flag. ProfileKeys::Cars stays as it was, so
    // the new car is put in use by another press of its button.
    balance.Set(profile, balance.Get(profile) - price.Amount);
    owned.Set(profile, 1);
    // Reached only after a completed purchase; when the test fails, the pop-up stays open and
    // nothing is written.
    HidePopUp();
    EmitPurchase("car" + std::to_string(ShopCarToBuy));
  }
}

void Menu::ShopBuyStatsButton(int offer) {
  if (!Offered(offer)) return;
  const GaragePrices::Price& cost = Pack(offer).Cost;
  if (!GaragePrices::Affords(GetProfile(), cost)) {
    NotEnough(cost.In);
    return;
  }
  // Remembers the offer for FillStatsPopUp and BuyStatsYes, which check it again with Offered
  // before using it as a subscript.
  ShopStatsToBuy = offer;
  OpenPopUp(3);
}

void Menu::FillStatsPopUp() {
  if (!Offered(ShopStatsToBuy)) return;
  const GaragePrices::StatPack& pack = Pack(ShopStatsToBuy);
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
  const GaragePrices::StatPack& pack = Pack(ShopStatsToBuy);
  const IntKey balance = GaragePrices::Balance(pack.Cost.In);
  // Tested again for the same reason as in BuyCarYes, and before either write, so points are never
  // added without the payment.
  if (!GaragePrices::Affords(profile, pack.Cost)) return;
  balance.Set(profile, balance.Get(profile) - pack.Cost.Amount);
  // A total past the int range stays at its maximum instead of wrapping to a negative count, which
  // AddStat would treat as nothing to spend.
  ProfileKeys::StatsToSpend.Set(profile,
                                AddClamped(ProfileKeys::StatsToSpend.Get(profile), pack.Points));
  HidePopUp();
  EmitPurchase("stats" + std::to_string(pack.Points));
}

void Menu::ShopTradeCurrencyButton() {
  ProfileStore& profile = GetProfile();
  // The first entry of Trade is what the player gives, the second what they get. The trade has no
  // pop-up: one press carries it out.
  const auto& [give, get] = GaragePrices::Trade;
  const IntKey from = GaragePrices::Balance(give.In);
  const IntKey to = GaragePrices::Balance(get.In);
  if (!GaragePrices::Affords(profile, give)) {
    NotEnough(give.In);
    return;
  }
  from.Set(profile, from.Get(profile) - give.Amount);
  to.Set(profile, AddClamped(to.Get(profile), get.Amount));
  EmitPurchase("trade");
}
