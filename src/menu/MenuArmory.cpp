// The armory page: gun slots on the car, projectile kinds, and the two pop-ups that buy and fit
// them.
#include <string>

#include "Log.h"
#include "ProfileStore.h"
#include "menu/GaragePrices.h"
#include "menu/Menu.h"
#include "menu/MenuWidgets.h"
#include "profile/ProfileKeys.h"
#include "profile/ShotKinds.h"

using namespace menu_widgets;

namespace {

constexpr int kGunSlots = static_cast<int>(GaragePrices::Guns.size());
constexpr int kProjectileKinds = ShotKinds::Count;

// The unlock items pop-up 4 offers: 0 to 3 are gun slots 2 to 5, then the shot kinds from 1 on
// in number order (kind 0 is never sold).
constexpr int kFirstKindItem = 4;
// Kind 0 is not sold, hence the 1 taken off: five kinds, for example, would give 4 + 5 - 1 = 8
// items, numbered 0 to 7.
constexpr int kUnlockItemCount = kFirstKindItem + kProjectileKinds - 1;

int GunPrice(int gun) { return GaragePrices::Guns[static_cast<size_t>(gun)].Amount; }

// Brings gun slots and shot kinds into one form, so that the purchase needs no separate cases: the
// item is owned when Key holds 1 at Index, and Price is in gems.
struct UnlockItem {
  IndexedIntKey Key;
  int Index;
  int Price;
  std::string Question;
  // The purchase's name in the trace.
  std::string Item;
};

// Item 1 gives gun slot 3, item 4 gives kind 1 and item 6 gives kind 3. The number is not checked
// here, so callers must first make sure it lies from 0 to kUnlockItemCount - 1.
UnlockItem ItemOf(int item) {
  if (item < kFirstKindItem) {
    const int gun = item + 2;
    return {ProfileKeys::Gun, gun, GunPrice(gun), "Unlock Gun?", "gun" + std::to_string(gun)};
  }
  const int kind = item - kFirstKindItem + 1;
  return {ProfileKeys::Projectile, kind, ShotKinds::Find(kind)->Price, ShotKinds::Question(kind),
          "projectile" + std::to_string(kind)};
}

}  // namespace

void Menu::SetArmoryMenu() {
  ProfileStore& profile = GetProfile();
  if (Image* car = ArmoryCarImage.Get())
    if (const Sprite* s = At(CarSprites, ProfileKeys::Cars.Get(profile))) car->Picture = *s;

  for (int g = 0; g < kGunSlots; ++g) {
    SceneObject* b = Get(At(ArmoryCarGunButtons, g));
    SceneObject* frame = Child(b, "Image");
    SceneObject* icon = Child(frame, "Icon");
    if (ProfileKeys::Gun.Get(profile, g) == 1) {
      // Slots 0 and 1 are not sold, so they have no price to take away.
      if (g >= 2) {
        SetShown(Child(icon, "PriceImage"), false);
        SetShown(Child(icon, "PriceText"), false);
      }
      Tint(frame, ColorSelected);
      if (Image* i = ImageOf(icon)) {
        i->Enabled = true;
        i->Color = ColorSelected;
        const int kind = ProfileKeys::ProjectileForGun.Get(profile, g);
        // A kind without a sprite leaves the icon's previous picture in place.
        if (const Sprite* s = At(ProjectileSprites, kind)) i->Picture = *s;
      }
      SetShown(b, true);
    } else {
      Tint(frame, ColorUnselected);
      // Switches off the icon's picture but not the object, so the price beneath it can still
      // show.
      SetImageEnabled(icon, false);
    }
  }

  // Kinds are sold in number order. With 0 and 1 owned, 1 is drawn as owned, 2 shows its price and
  // 3 onwards stay locked.
  for (int k = 1; k < kProjectileKinds; ++k) {
    SceneObject* p = Get(At(ArmoryBottomProjectileButtons, k));
    SceneObject* locked = Child(Child(p, "Image"), "LockedImage");
    if (ProfileKeys::Projectile.Get(profile, k) == 1) {
      SetPressable(p, false);
      Tint(p, ColorSelected);
      SetShown(locked, false);
    } else if (ProfileKeys::Projectile.Get(profile, k - 1) == 1) {
      // On offer: the price shows in place of the padlock.
      SetImageEnabled(locked, false);
      SetShown(Child(locked, "Image"), true);
      SetShown(Child(locked, "Text"), true);
    } else {
      Tint(p, ColorUnselected);
      SetShown(Child(locked, "Image"), false);
      SetShown(Child(locked, "Text"), false);
    }
  }
}

// An owned slot, or one of the first two, goes straight to fitting a projectile; any other must be
// bought first.
void Menu::ArmoryCarGunButton(int gun) {
  ProfileStore& profile = GetProfile();
  if (gun >= 2 && ProfileKeys::Gun.Get(profile, gun) != 1) {
    if (ProfileKeys::Gems.Get(profile) < GunPrice(gun)) {
      NotEnough(GaragePrices::Paid::Gems);
      SetMenus(MenuPage::Shop);
    } else {
      // The reverse of ItemOf: slot 5 becomes item 3. It is set before OpenPopUp, which fills the
      // window from it at once.
      ArmoryUnlockItem = gun - 2;
      OpenPopUp(4);
    }
    return;
  }
  // The pop-up's buttons carry just a shot kind, so the slot they are meant for is remembered
  // here.
  PopUpTempGunNumber = gun;
  OpenPopUp(1);
}

void Menu::UnlockProjectile(int kind) {
  ProfileStore& profile = GetProfile();
  // An owned kind leads to the shop without a notice; too few gems lead there with one.
  if (ProfileKeys::Projectile.Get(profile, kind) == 1 ||
      ProfileKeys::Gems.Get(profile) < ShotKinds::Find(kind)->Price) {
    if (ProfileKeys::Projectile.Get(profile, kind) != 1) NotEnough(GaragePrices::Paid::Gems);
    SetMenus(MenuPage::Shop);
    return;
  }
  // The kind before must be owned, or the tap does nothing. Kinds here start at 1, so kind - 1 is
  // at least 0.
  if (ProfileKeys::Projectile.Get(profile, kind - 1) == 1) {
    ArmoryUnlockItem = kFirstKindItem + kind - 1;
    OpenPopUp(4);
  }
}

// The range test has to come before ItemOf. With a number outside it the window keeps its earlier
// texts, and the yes button refuses that number too.
void Menu::FillUnlockPopUp() {
  if (ArmoryUnlockItem < 0 || ArmoryUnlockItem >= kUnlockItemCount) {
    GetLog().Error("CW: Menu: Failed to set PopUp4!");
    return;
  }
  PopUpUnlockItems(ArmoryUnlockItem < kFirstKindItem ? 0 : 1, ItemOf(ArmoryUnlockItem).Price, 1);
}

void Menu::PopUpUnlockItems(int question, int price, int priceimage) {
  SetText(PopUpUnlockQuestionText,
          question == 1 ? ItemOf(ArmoryUnlockItem).Question : "Unlock Gun?");
  SetText(PopUpUnlockPriceText, std::to_string(price));
  if (Image* i = PopUpUnlockPriceImage.Get())
    if (const Sprite* s = At(ShopPopUpBuyStatsSprites, priceimage)) i->Picture = *s;
}

// Checks everything again instead of relying on the tap that opened the window. Once paid, the
// profile's new revision makes OnFrame redraw the page and the top bar.
void Menu::PopUpUnlockItemsButtonYes() {
  if (ArmoryUnlockItem < 0 || ArmoryUnlockItem >= kUnlockItemCount) return;
  ProfileStore& profile = GetProfile();
  const UnlockItem item = ItemOf(ArmoryUnlockItem);
  if (item.Key.Get(profile, item.Index) == 1) {
    // Already owned (a restore came in between): nothing to pay for.
    HidePopUp();
    return;
  }
  // The balance may have changed since the pop-up opened; short of gems, do what the opening
  // button does then: show the shop.
  if (ProfileKeys::Gems.Get(profile) < item.Price) {
    HidePopUp();
    NotEnough(GaragePrices::Paid::Gems);
    SetMenus(MenuPage::Shop);
    return;
  }
  // The test above guarantees that the balance covers the price, so it cannot fall below zero
  // here.
  ProfileKeys::Gems.Set(profile, ProfileKeys::Gems.Get(profile) - item.Price);
  item.Key.Set(profile, item.Index, 1);
  HidePopUp();
  EmitPurchase(item.Item);
}

// A kind may sit in two guns at most: if slots 0 and 1 both hold kind 0, its button is hidden. The
// count covers all slots, including the one being fitted.
void Menu::FillProjectilePopUp() {
  ProfileStore& profile = GetProfile();
  int counts[kProjectileKinds] = {};
  for (int g = 0; g < kGunSlots; ++g) {
    const int kind = ProfileKeys::ProjectileForGun.Get(profile, g);
    // A stored kind outside the range is left out, as it would index past the array.
    if (kind >= 0 && kind < kProjectileKinds) ++counts[kind];
  }
  for (int k = 0; k < kProjectileKinds; ++k) {
    SceneObject* q = Get(At(PopUpProjectileButtons, k));
    Tint(q, ColorSelected);
    const bool unlocked = ProfileKeys::Projectile.Get(profile, k) == 1;
    if (unlocked && counts[k] >= 2) {
      SetShown(q, false);
    } else if (unlocked) {
      SetShown(q, true);
      SetPressable(q, true);
      // Kind 0 is owned from the start and has no lock picture to hide.
      if (k >= 1) SetShown(Child(Child(q, "Image"), "LockedImage"), false);
    } else {
      SetShown(q, true);
      SetPressable(q, false);
      Tint(q, ColorUnselected);
    }
  }
}

// Fitting costs nothing and replaces what the slot held. The limit of two guns is kept by the
// buttons FillProjectilePopUp hides.
void Menu::SetPopUpProjectile(int buttonnumber) {
  if (PopUpTempGunNumber < 0 || PopUpTempGunNumber >= kGunSlots) return;
  ProfileKeys::ProjectileForGun.Set(GetProfile(), PopUpTempGunNumber, buttonnumber);
  HidePopUp();
}
