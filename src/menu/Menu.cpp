#include "menu/Menu.h"

#include "App.h"
#include "Engine.h"
#include "Input.h"
#include "ProfileStore.h"
#include "Trace.h"
#include "menu/MenuWidgets.h"
#include "profile/ProfileKeys.h"
#include "services/AudioPanel.h"
#include "services/GPServices.h"

using namespace menu_widgets;

namespace {

constexpr int kPageCount = 6;
constexpr int kTabCount = 5;
constexpr int kPopUpCount = 7;
constexpr int kLevelSelectPage = 5;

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
      .Field("StatsText", &Menu::StatsText)
      .Field("StatsImages", &Menu::StatsImages)
      .Field("CarStatPercentText", &Menu::CarStatPercentText)
      .Field("AddStatsButtons", &Menu::AddStatsButtons)
      .Field("ShopCarButtons", &Menu::ShopCarButtons)
      .Field("CarSpritesSideways", &Menu::CarSpritesSideways)
      .Field("ShopPopUpCarImage", &Menu::ShopPopUpCarImage)
      .Field("ShopPopUpText", &Menu::ShopPopUpText)
      .Field("ShopBuyStatsButtons", &Menu::ShopBuyStatsButtons)
      .Field("ShopPopUpBuyStatsText", &Menu::ShopPopUpBuyStatsText)
      .Field("ShopPopUpBuyStatsImage", &Menu::ShopPopUpBuyStatsImage)
      .Field("ShopPopUpBuyStatsSprites", &Menu::ShopPopUpBuyStatsSprites)
      .Field("ShopTradeCurrency", &Menu::ShopTradeCurrency)
      .Field("VIPCheckMarks", &Menu::VIPCheckMarks)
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
      .Field("LevelLockCovers", &Menu::LevelLockCovers);
  c.Operation("Car", &Menu::Car)
      .Operation("Shop", &Menu::Shop)
      .Operation("Options", &Menu::Options)
      .Operation("Armory", &Menu::Armory)
      .Operation("Boosts", &Menu::Boosts)
      .Operation("StartGame", &Menu::StartGame)
      .Operation("LevelSelectBackButton", &Menu::LevelSelectBackButton)
      .Operation("ExitGameButton", &Menu::ExitGameButton)
      .Operation("PopUp6ButtonYes", &Menu::PopUp6ButtonYes)
      .Operation("PopUp6ButtonNo", &Menu::PopUp6ButtonNo)
      .Operation("ClosePopup", &Menu::ClosePopup)
      .Operation("PopUpButton1", &Menu::PopUpButton1)
      .Operation("PopUpButton2", &Menu::PopUpButton2)
      .Operation("MusicSliderFunction", &Menu::MusicSliderFunction)
      .Operation("EffectsSliderFunction", &Menu::EffectsSliderFunction)
      .Operation("Music", &Menu::Music)
      .Operation("Effects", &Menu::Effects)
      .Operation("AchievementsButton", &Menu::AchievementsButton)
      .Operation("LeaderboardButton", &Menu::LeaderboardButton)
      .Operation("AddStatSpeed", &Menu::AddStatSpeed)
      .Operation("AddStatPower", &Menu::AddStatPower)
      .Operation("AddStatHealth", &Menu::AddStatHealth)
      .Operation("AddStatArmor", &Menu::AddStatArmor)
      .Operation("ShopCarButton0", &Menu::ShopCarButton0)
      .Operation("ShopCarButton1", &Menu::ShopCarButton1)
      .Operation("ShopCarButton2", &Menu::ShopCarButton2)
      .Operation("BuyCarYes", &Menu::BuyCarYes)
      .Operation("BuyCarNo", &Menu::BuyCarNo)
      .Operation("ShopBuyStatsButton0", &Menu::ShopBuyStatsButton0)
      .Operation("ShopBuyStatsButton1", &Menu::ShopBuyStatsButton1)
      .Operation("ShopBuyStatsButton2", &Menu::ShopBuyStatsButton2)
      .Operation("BuyStatsYes", &Menu::BuyStatsYes)
      .Operation("BuyStatsNo", &Menu::BuyStatsNo)
      .Operation("ShopTradeCurrencyButton", &Menu::ShopTradeCurrencyButton)
      .Operation("ArmoryCarGunButton0", &Menu::ArmoryCarGunButton0)
      .Operation("ArmoryCarGunButton1", &Menu::ArmoryCarGunButton1)
      .Operation("ArmoryCarGunButton2", &Menu::ArmoryCarGunButton2)
      .Operation("ArmoryCarGunButton3", &Menu::ArmoryCarGunButton3)
      .Operation("ArmoryCarGunButton4", &Menu::ArmoryCarGunButton4)
      .Operation("ArmoryCarGunButton5", &Menu::ArmoryCarGunButton5)
      .Operation("UnlockProjectile1", &Menu::UnlockProjectile1)
      .Operation("UnlockProjectile2", &Menu::UnlockProjectile2)
      .Operation("UnlockProjectile3", &Menu::UnlockProjectile3)
      .Operation("UnlockProjectile4", &Menu::UnlockProjectile4)
      .Operation("UnlockProjectile5", &Menu::UnlockProjectile5)
      .Operation("PopUpBrojectileButton0", &Menu::PopUpBrojectileButton0)
      .Operation("PopUpBrojectileButton1", &Menu::PopUpBrojectileButton1)
      .Operation("PopUpBrojectileButton2", &Menu::PopUpBrojectileButton2)
      .Operation("PopUpBrojectileButton3", &Menu::PopUpBrojectileButton3)
      .Operation("PopUpBrojectileButton4", &Menu::PopUpBrojectileButton4)
      .Operation("PopUpBrojectileButton5", &Menu::PopUpBrojectileButton5)
      .Operation("PopUpUnlockItemsButtonYes", &Menu::PopUpUnlockItemsButtonYes)
      .Operation("PopUpUnlockItemsButtonNo", &Menu::PopUpUnlockItemsButtonNo)
      .Operation("BoostSpeedButton1", &Menu::BoostSpeedButton1)
      .Operation("BoostSpeedButton2", &Menu::BoostSpeedButton2)
      .Operation("BoostSpeedButton3", &Menu::BoostSpeedButton3)
      .Operation("BoostPowerButton1", &Menu::BoostPowerButton1)
      .Operation("BoostPowerButton2", &Menu::BoostPowerButton2)
      .Operation("BoostPowerButton3", &Menu::BoostPowerButton3)
      .Operation("BoostHealthButton1", &Menu::BoostHealthButton1)
      .Operation("BoostHealthButton2", &Menu::BoostHealthButton2)
      .Operation("BoostHealthButton3", &Menu::BoostHealthButton3)
      .Operation("BoostArmorButton1", &Menu::BoostArmorButton1)
      .Operation("BoostArmorButton2", &Menu::BoostArmorButton2)
      .Operation("BoostArmorButton3", &Menu::BoostArmorButton3)
      .Operation("ModeSelectButtons", &Menu::ModeSelectButtons)
      .Operation("LevelSelect", &Menu::LevelSelect);
}

void Menu::OnStarted() {
  ProfileStore& profile = GetProfile();
  if (!profile.HasKey(ProfileKeys::RateGame.Name)) ProfileKeys::RateGame.Set(profile, 0);
  if (!profile.HasKey(ProfileKeys::RateGameCounter.Name))
    ProfileKeys::RateGameCounter.Set(profile, 0);
  const bool ask =
      ProfileKeys::RateGame.Get(profile) == 0 && ProfileKeys::RateGameCounter.Get(profile) >= 5;
  SetShown(RateGameObject, ask);
  if (GetTrace().Enabled()) GetTrace().Emit("rate_prompt", {{"shown", ask}});

  SetMenus(3);
  HidePopUp();
  if (Slider* s = MusicSlider.Get())
    s->SetValueWithoutNotify(ProfileKeys::MusicVolume.Get(profile));
  if (Slider* s = EffectsSlider.Get())
    s->SetValueWithoutNotify(ProfileKeys::EffectsVolume.Get(profile));
  SetShown(MusicCheck, ProfileKeys::Music.Get(profile) != 0);
  SetShown(EffectsCheck, ProfileKeys::Effects.Get(profile) != 0);
  // A slider of a sound that is off starts as the toggle would leave it: not interactable.
  if (Slider* s = MusicSlider.Get()) s->Interactable = ProfileKeys::Music.Get(profile) != 0;
  if (Slider* s = EffectsSlider.Get()) s->Interactable = ProfileKeys::Effects.Get(profile) != 0;
}

void Menu::OnFrame() {
  // A test of the held state: the exit question comes back every frame the key stays down.
  if (GetInput().BackHeld()) OpenPopUp(6);
  SetTopBarText();
  for (int page = 0; page < kLevelSelectPage; ++page) {
    SceneObject* o = Get(At(Menus, page));
    if (!o || !o->ActiveSelf()) continue;
    if (page == 0) SetCarMenu();
    if (page == 1) SetShopMenu();
    if (page == 3) SetArmoryMenu();
    if (page == 4) SetBoostMenu();
    break;
  }
}

void Menu::SetTopBarText() {
  SetText(CurrencyText, std::to_string(ProfileKeys::Currency.Get(GetProfile())));
  SetText(GemsText, std::to_string(ProfileKeys::Gems.Get(GetProfile())));
}

void Menu::SetMenus(int menunumber) {
  if (menunumber == kLevelSelectPage) LoadLevelSelect();
  for (int i = 0; i < kPageCount; ++i) SetShown(Get(At(Menus, i)), i == menunumber);
  for (int i = 0; i < kTabCount; ++i)
    Tint(At(MenuButtonImages, i), i == menunumber ? ColorSelected : ColorUnselected);
  if (GetTrace().Enabled()) GetTrace().Emit("menu_page", {{"page", menunumber}});
}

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

void Menu::HidePopUp() {
  SetShown(PopUp, false);
  if (GetTrace().Enabled()) GetTrace().Emit("popup", {{"number", 0}, {"closed", true}});
}

void Menu::Car() { SetMenus(0); }
void Menu::Shop() { SetMenus(1); }
void Menu::Options() { SetMenus(2); }
void Menu::Armory() { SetMenus(3); }
void Menu::Boosts() { SetMenus(4); }
void Menu::StartGame() { SetMenus(kLevelSelectPage); }
void Menu::LevelSelectBackButton() { SetMenus(0); }
void Menu::ExitGameButton() { OpenPopUp(6); }
void Menu::PopUp6ButtonYes() { GetApp().Quit(); }
void Menu::PopUp6ButtonNo() { HidePopUp(); }
void Menu::ClosePopup() { HidePopUp(); }
void Menu::PopUpButton1() { HidePopUp(); }
void Menu::PopUpButton2() { HidePopUp(); }

void Menu::MusicSliderFunction(float newvalue) {
  AudioPanel::SetMusicVolume(GetProfile(), newvalue);
}

void Menu::EffectsSliderFunction(float newvalue) {
  AudioPanel::SetEffectsVolume(GetProfile(), newvalue);
}

void Menu::Music() { Panel().ToggleMusic(GetProfile()); }

void Menu::Effects() { Panel().ToggleEffects(GetProfile()); }

void Menu::AchievementsButton() {
  if (GPServices* services = GPServices::Run(GetEngine()).Instance.Get())
    services->ShowGPAchievmentUI();
}

void Menu::LeaderboardButton() {
  if (GPServices* services = GPServices::Run(GetEngine()).Instance.Get())
    services->ShowGPLeaderboardUI();
}

void Menu::EmitPurchase(const std::string& item) {
  if (!GetTrace().Enabled()) return;
  GetTrace().Emit("purchase", {{"item", item},
                               {"currency", ProfileKeys::Currency.Get(GetProfile())},
                               {"gems", ProfileKeys::Gems.Get(GetProfile())}});
}
