/*
 * Runs the shell of the garage scene: it ties the scene's fields and button names to members, sets
 * the scene up once, and moves between pages, pop-ups and the short notice. Handlers change the
 * profile or what is shown and leave page redrawing to OnFrame, which compares the profile's
 * revision and the page showing with those of the last draw. Pop-ups, the options page and the
 * level select stand outside that cycle: they are filled on opening or, for the options, at the
 * start. OnStarted chooses the first page, so it has to come before the first frame.
 */
#include "menu/Menu.h"

#include "AdsClient.h"
#include "App.h"
#include "Engine.h"
#include "Input.h"
#include "ProfileStore.h"
#include "Time.h"
#include "Trace.h"
#include "menu/GaragePrices.h"
#include "menu/GarageStats.h"
#include "menu/MenuWidgets.h"
#include "profile/ProfileKeys.h"
#include "profile/ShotKinds.h"
#include "profile/Timer.h"
#include "services/AudioPanel.h"
#include "services/GPServices.h"

using namespace menu_widgets;

namespace {

// Pop-up numbers are indexes into PopUpWindow, 0 to 6. OpenPopUp hides this many windows before it
// shows one, so a new window needs a higher count or it would stay up behind the others.
constexpr int kPopUpCount = 7;
// The exit question, which the back key also opens.
constexpr int kExitPopUp = 6;

}  // namespace

void Menu::Describe(ScriptClassBuilder<Menu>& c) {
  c.Field("ColorSelected", &Menu::ColorSelected)
      .Field("ColorUnselected", &Menu::ColorUnselected)
      .Field("Menus", &Menu::Menus)
      .Field("MenuButtonImages", &Menu::MenuButtonImages)
      .Field("CurrencyText", &Menu::CurrencyText)
      .Field("GemsText", &Menu::GemsText)
      .Field("PopUp", &Menu::PopUp)
      .Field("PopUpWindow", &Menu::PopUpWindow)
      .Field("MusicSlider", &Menu::MusicSlider)
      .Field("EffectsSlider", &Menu::EffectsSlider)
      .Field("MusicCheck", &Menu::MusicCheck)
      .Field("EffectsCheck", &Menu::EffectsCheck)
      .Field("RateGameObject", &Menu::RateGameObject)
      .Field("TopBarLayout", &Menu::TopBarLayout)
      .Field("PagesLayout", &Menu::PagesLayout)
      .Field("Notice", &Menu::Notice)
      .Field("NoticeText", &Menu::NoticeText)
      .Field("StatsText", &Menu::StatsText)
      .Field("StatsImages", &Menu::StatsImages)
      .Field("CarStatPercentText", &Menu::CarStatPercentText)
      .Field("AddStatsButtons", &Menu::AddStatsButtons)
      .Field("ShopCarButtons", &Menu::ShopCarButtons)
      .Field("CarSpritesSideways", &Menu::CarSpritesSideways)
      .Field("ShopPopUpCarImage", &Menu::ShopPopUpCarImage)
      .Field("ShopPopUpText", &Menu::ShopPopUpText)
      .Field("ShopPopUpCarName", &Menu::ShopPopUpCarName)
      .Field("ShopBuyStatsButtons", &Menu::ShopBuyStatsButtons)
      .Field("ShopPopUpBuyStatsText", &Menu::ShopPopUpBuyStatsText)
      .Field("ShopPopUpBuyStatsImage", &Menu::ShopPopUpBuyStatsImage)
      .Field("ShopPopUpBuyStatsSprites", &Menu::ShopPopUpBuyStatsSprites)
      .Field("ShopTradeCurrency", &Menu::ShopTradeCurrency)
      .Field("VIPCheckMarks", &Menu::VIPCheckMarks)
      .Field("MembershipRewardTexts", &Menu::MembershipRewardTexts)
      .Field("ArmoryCarImage", &Menu::ArmoryCarImage)
      .Field("CarSprites", &Menu::CarSprites)
      .Field("ArmoryCarGunButtons", &Menu::ArmoryCarGunButtons)
      .Field("ArmoryBottomProjectileButtons", &Menu::ArmoryBottomProjectileButtons)
      .Field("ProjectileSprites", &Menu::ProjectileSprites)
      .Field("PopUpProjectileButtons", &Menu::PopUpProjectileButtons)
      .Field("PopUpTempGunNumber", &Menu::PopUpTempGunNumber)
      .Field("PopUpUnlockQuestionText", &Menu::PopUpUnlockQuestionText)
      .Field("PopUpUnlockPriceText", &Menu::PopUpUnlockPriceText)
      .Field("PopUpUnlockPriceImage", &Menu::PopUpUnlockPriceImage)
      .Field("BoostSpeed", &Menu::BoostSpeed)
      .Field("BoostPower", &Menu::BoostPower)
      .Field("BoostHealth", &Menu::BoostHealth)
      .Field("BoostArmor", &Menu::BoostArmor)
      .Field("ModeColor", &Menu::ModeColor)
      .Field("LevelSelectTextItems", &Menu::LevelSelectTextItems)
      .Field("ModeDirectionButtons", &Menu::ModeDirectionButtons)
      .Field("LevelButtonObjects", &Menu::LevelButtonObjects)
      .Field("LevelLockCovers", &Menu::LevelLockCovers)
      .Field("SpecialLevelNote", &Menu::SpecialLevelNote);
  // Every operation the scene binds, by name. Where buttons differ only by a number (a page, a
  // car, a stat offer, a gun slot, a shot kind, a boost and its level) the name reaches one
  // handler with that number.
  for (MenuPage page :
       {MenuPage::Car, MenuPage::Shop, MenuPage::Options, MenuPage::Armory, MenuPage::Boosts})
    c.Operation(std::string(MenuPages::Name(page)), &Menu::SetMenus, page);
  // The level select is left out of the loop above because the scene reaches it under another
  // name, StartGame.
  c.Operation("StartGame", &Menu::SetMenus, MenuPage::LevelSelect)
      .Operation("LevelSelectBackButton", &Menu::SetMenus, MenuPage::Car)
      .Operation("ExitGameButton", &Menu::OpenPopUp, kExitPopUp)
      .Operation("PopUp6ButtonYes", &Menu::PopUp6ButtonYes);
  // Hiding PopUp closes whichever window is open, so every refusing or closing button can share
  // one handler.
  for (const char* close : {"PopUp6ButtonNo", "ClosePopup", "PopUpButton1", "PopUpButton2",
                            "BuyCarNo", "BuyStatsNo", "PopUpUnlockItemsButtonNo"})
    c.Operation(close, &Menu::HidePopUp);
  c.Operation("MusicSliderFunction", &Menu::MusicSliderFunction)
      .Operation("EffectsSliderFunction", &Menu::EffectsSliderFunction)
      .Operation("Music", &Menu::Music)
      .Operation("Effects", &Menu::Effects)
      .Operation("AchievementsButton", &Menu::AchievementsButton)
      .Operation("LeaderboardButton", &Menu::LeaderboardButton);

  // The stat's name becomes part of the operation's name, so renaming a row of GarageStats also
  // breaks the scene's binding. The handler gets the key of the points and needs no case for each
  // stat.
  for (const GarageStats::Stat& stat : GarageStats::All)
    c.Operation("AddStat" + std::string(stat.Name), &Menu::AddStat, stat.Points);

  // The price table sets how many operations there are: a car added to it gets its button name
  // here without further code.
  for (int car = 0; car < static_cast<int>(GaragePrices::Cars.size()); ++car)
    c.Operation("ShopCarButton" + std::to_string(car), &Menu::ShopCarButton, car);
  c.Operation("BuyCarYes", &Menu::BuyCarYes);
  for (int offer = 0; offer < static_cast<int>(GaragePrices::StatPacks.size()); ++offer)
    c.Operation("ShopBuyStatsButton" + std::to_string(offer), &Menu::ShopBuyStatsButton, offer);
  c.Operation("BuyStatsYes", &Menu::BuyStatsYes)
      .Operation("ShopTradeCurrencyButton", &Menu::ShopTradeCurrencyButton);

  // Slots 0 and 1 are registered too: they are not for sale, but their buttons open the pop-up
  // that fits a projectile.
  for (int gun = 0; gun < static_cast<int>(GaragePrices::Guns.size()); ++gun)
    c.Operation("ArmoryCarGunButton" + std::to_string(gun), &Menu::ArmoryCarGunButton, gun);
  // Kind 0 is owned from the start: it has no unlock button.
  for (int kind = 1; kind < ShotKinds::Count; ++kind)
    c.Operation("UnlockProjectile" + std::to_string(kind), &Menu::UnlockProjectile, kind);
  // Unlike the unlock buttons, these start at 0, since the kind owned from the start can be fitted
  // to a gun as well.
  for (int kind = 0; kind < ShotKinds::Count; ++kind)
    c.Operation("PopUpBrojectileButton" + std::to_string(kind), &Menu::SetPopUpProjectile, kind);
  c.Operation("PopUpUnlockItemsButtonYes", &Menu::PopUpUnlockItemsButtonYes);

  // Levels count from 1 because a stored boost of 0 means that none is chosen. PressBoost takes 1
  // off again to find the level's price in BoostLevels.
  for (const GarageStats::Stat& stat : GarageStats::All)
    for (int level = 1; level <= static_cast<int>(GaragePrices::BoostLevels.size()); ++level)
      c.Operation("Boost" + std::string(stat.Name) + "Button" + std::to_string(level),
                  &Menu::PressBoost, BoostButton{stat.Boost, level});

  c.Operation("ModeSelectButtons", &Menu::ModeSelectButtons)
      .Operation("LevelSelect", &Menu::LevelSelect);
}

void Menu::OnStarted() {
  ProfileStore& profile = GetProfile();
  if (!profile.HasKey(ProfileKeys::RateGame.Name)) ProfileKeys::RateGame.Set(profile, 0);
  if (!profile.HasKey(ProfileKeys::RateGameCounter.Name))
    ProfileKeys::RateGameCounter.Set(profile, 0);
  // The prompt needs both an unset RateGame and a counter of at least 5: a counter of 4 keeps it
  // hidden, 5 shows it.
  const bool ask =
      ProfileKeys::RateGame.Get(profile) == 0 && ProfileKeys::RateGameCounter.Get(profile) >= 5;
  SetShown(RateGameObject, ask);
  if (GetTrace().Enabled()) GetTrace().Emit("rate_prompt", {{"shown", ask}});

  // With advertising off no banner will fill the strip at the top, so the layout can claim it for
  // the whole visit.
  if (GetEngine().GetAds().Mode() == AdsClient::Fill::Off) TakeTheBannersStrip();
  SetMenus(MenuPage::Armory);
  HidePopUp();
  SetShown(Notice, false);
  // The rewards come from a fixed table and not from the profile, so these lines are written once
  // here. A tier without a text in the scene is skipped.
  for (size_t tier = 0; tier < Timer::MembershipRewards.size(); ++tier) {
    const Timer::Reward& r = Timer::MembershipRewards[tier];
    std::string line = "+";
    line.append(GaragePrices::Grouped(r.Currency)).append(" coins, +");
    line.append(GaragePrices::Grouped(r.Gems)).append(" gems a day");
    if (const auto* text = At(MembershipRewardTexts, static_cast<int>(tier))) SetText(*text, line);
  }
  // Set without notifying, so that showing the stored volume does not count as the player moving
  // the slider and write the profile back.
  if (Slider* s = MusicSlider.Get())
    s->SetValueWithoutNotify(ProfileKeys::MusicVolume.Get(profile));
  if (Slider* s = EffectsSlider.Get())
    s->SetValueWithoutNotify(ProfileKeys::EffectsVolume.Get(profile));
  // OnFrame does not redraw the options page, so its check marks and sliders must get their stored
  // state here.
  SetShown(MusicCheck, ProfileKeys::Music.Get(profile) != 0);
  SetShown(EffectsCheck, ProfileKeys::Effects.Get(profile) != 0);
  // A slider of a sound that is off starts as the toggle would leave it: not interactable.
  if (Slider* s = MusicSlider.Get()) s->Interactable = ProfileKeys::Music.Get(profile) != 0;
  if (Slider* s = EffectsSlider.Get()) s->Interactable = ProfileKeys::Effects.Get(profile) != 0;
}

void Menu::OnFrame() {
  // A test of the held state: the exit question comes back every frame the key stays down.
  if (GetInput().BackHeld()) OpenPopUp(kExitPopUp);
  // Unscaled time lets the notice run out even while the game's own time is slowed or stopped.
  if (SceneObject* n = Notice.Get(); n && n->ActiveSelf() && GetTime().UnscaledTime >= noticeEnds_)
    n->SetActive(false);
  // The first page that shows is redrawn; the options and the level select are not.
  int shown = -1;
  // The level select is not in this list, so while it shows the page stays -1. The top bar is
  // still redrawn then.
  for (MenuPage page :
       {MenuPage::Car, MenuPage::Shop, MenuPage::Options, MenuPage::Armory, MenuPage::Boosts}) {
    SceneObject* o = Get(At(Menus, MenuPages::Number(page)));
    if (!o || !o->ActiveSelf()) continue;
    shown = MenuPages::Number(page);
    break;
  }
  // The top bar and the pages show the profile alone: redrawn when it or the page changed.
  const uint64_t revision = GetProfile().Revision();
  // refreshed_ starts false, which makes the first frame draw whatever the revision is. Afterwards
  // a purchase or a change of page is enough to get past this test.
  if (refreshed_ && shown == refreshedPage_ && revision == refreshedRevision_) return;
  SetTopBarText();
  bool complete = true;
  if (shown == MenuPages::Number(MenuPage::Car)) SetCarMenu();
  if (shown == MenuPages::Number(MenuPage::Shop)) SetShopMenu();
  if (shown == MenuPages::Number(MenuPage::Armory)) SetArmoryMenu();
  if (shown == MenuPages::Number(MenuPage::Boosts)) complete = SetBoostMenu();
  // A boost page that could not be drawn leaves this false, so the next frame tries again even if
  // neither page nor profile changed.
  refreshed_ = complete;
  refreshedPage_ = shown;
  // This is the revision read before drawing. Should a draw itself write the profile, the numbers
  // differ and the next frame draws again.
  refreshedRevision_ = revision;
}

// Example: a bar at y -100 over pages 1000 high goes to 0, the pages move up 50 and grow to 1100,
// and a row 400 above the centre moves to 440. A second call changes nothing, because the strip is
// then 0 and the spread 1.
void Menu::TakeTheBannersStrip() {
  RectLayout* bar = TopBarLayout.Get();
  RectLayout* pages = PagesLayout.Get();
  if (!bar || !pages) return;
  // The bar hangs below the strip by the strip's height; the pages grow into what it frees, and
  // their rows, closed up for the banner (tools/make_menu.py), move apart again by as much, so
  // that the first row stays under the bar and the last above the tab bar.
  const float strip = -bar->AnchoredPosition.y;
  // Measured before SizeDelta changes, because the spread is the ratio of the new height to this
  // old one.
  const float height = pages->ScreenRect().Size().y;
  bar->AnchoredPosition.y = 0.0f;
  pages->AnchoredPosition.y += strip / 2.0f;
  pages->SizeDelta.y += strip;
  // Without a height there is no ratio to spread by; the bar and the pages have already moved by
  // then.
  if (height <= 0.0f) return;
  const float spread = (height + strip) / height;
  // Only a row anchored at mid-height has a y that counts from its parent's centre, so only there
  // does multiplying y scale the distance. Rows anchored otherwise keep their offsets.
  const auto apart = [spread](const SceneObject& parent) {
    for (SceneObject* row : parent.Children())
      if (RectLayout* r = row->GetComponent<RectLayout>();
          r && r->AnchorMin.y == 0.5f && r->AnchorMax.y == 0.5f)
        r->AnchoredPosition.y *= spread;
  };
  for (SceneObject* page : pages->Object().Children()) {
    apart(*page);
    // The level grid spans its page: its rows are the page's rows.
    if (SceneObject* levels = page->FindChild("Levels")) apart(*levels);
  }
}

void Menu::SetTopBarText() {
  SetText(CurrencyText, std::to_string(ProfileKeys::Currency.Get(GetProfile())));
  SetText(GemsText, std::to_string(ProfileKeys::Gems.Get(GetProfile())));
}

// The level select is loaded before it shows, since OnFrame will not fill it later. An open pop-up
// is not closed here: a caller that leaves one must call HidePopUp itself.
void Menu::SetMenus(MenuPage page) {
  if (page == MenuPage::LevelSelect) LoadLevelSelect();
  const int shown = MenuPages::Number(page);
  for (int i = 0; i < MenuPages::Count; ++i) SetShown(Get(At(Menus, i)), i == shown);
  // The level select has no tab: while it shows, none is tinted as chosen.
  for (int i = 0; i < MenuPages::Tabs; ++i)
    Tint(At(MenuButtonImages, i), i == shown ? ColorSelected : ColorUnselected);
  if (GetTrace().Enabled()) GetTrace().Emit("menu_page", {{"page", shown}});
}

// Hiding every window first lets one pop-up replace another: the back key during an unlock
// question leaves just the exit question up. Windows 1 to 4 are filled from the profile and the
// pending choice at this moment, so handlers must store their choice, such as ArmoryUnlockItem,
// before they call this.
void Menu::OpenPopUp(int popupnumber) {
  SetShown(PopUp, true);
  for (int i = 0; i < kPopUpCount; ++i) SetShown(Get(At(PopUpWindow, i)), false);
  switch (popupnumber) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 6:
      SetShown(Get(At(PopUpWindow, popupnumber)), true);
      break;
    default:
      break;
  }
  if (popupnumber == 1) FillProjectilePopUp();
  if (popupnumber == 2) FillCarPopUp();
  if (popupnumber == 3) FillStatsPopUp();
  if (popupnumber == 4) FillUnlockPopUp();
  if (GetTrace().Enabled()) GetTrace().Emit("popup", {{"number", popupnumber}});
}

// The window inside keeps its own shown state; the next OpenPopUp resets it.
void Menu::HidePopUp() {
  SetShown(PopUp, false);
  if (GetTrace().Enabled()) GetTrace().Emit("popup", {{"number", 0}, {"closed", true}});
}

void Menu::PopUp6ButtonYes() { GetApp().Quit(); }

void Menu::MusicSliderFunction(float newvalue) {
  AudioPanel::SetMusicVolume(GetProfile(), newvalue);
}

void Menu::EffectsSliderFunction(float newvalue) {
  AudioPanel::SetEffectsVolume(GetProfile(), newvalue);
}

// The toggles go through Panel() because it carries the scene's check marks and sliders; the
// volume setters above need the profile alone.
void Menu::Music() { Panel().ToggleMusic(GetProfile()); }

void Menu::Effects() { Panel().ToggleEffects(GetProfile()); }

// Without a services instance the button does nothing.
void Menu::AchievementsButton() {
  if (GPServices* services = GPServices::Run(GetEngine()).Instance.Get())
    services->ShowGPAchievmentUI();
}

void Menu::LeaderboardButton() {
  if (GPServices* services = GPServices::Run(GetEngine()).Instance.Get())
    services->ShowGPLeaderboardUI();
}

// A second call restarts the two seconds: at 10.0 the notice is due to go at 12.0, and another tap
// at 11.0 makes that 13.0. SetMenus leaves the notice alone, so it stays up over the shop that
// callers open next.
void Menu::NotEnough(GaragePrices::Paid in) {
  // Long enough to read, short enough not to cover the page the tap opened.
  constexpr double kNoticeSeconds = 2.0;
  SetText(NoticeText, std::string(GaragePrices::NotEnough(in)));
  SetShown(Notice, true);
  noticeEnds_ = GetTime().UnscaledTime + kNoticeSeconds;
}

// Reads the balances at the moment of the call, so it has to follow the payment for the trace to
// show what is left.
void Menu::EmitPurchase(const std::string& item) {
  if (!GetTrace().Enabled()) return;
  GetTrace().Emit("purchase", {{"item", item},
                               {"currency", ProfileKeys::Currency.Get(GetProfile())},
                               {"gems", ProfileKeys::Gems.Get(GetProfile())}});
}
