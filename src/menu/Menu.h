#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Assets.h"
#include "Color.h"
#include "Image.h"
#include "RectLayout.h"
#include "ScriptClass.h"
#include "Slider.h"
#include "Text.h"
#include "TimeSpan.h"
#include "menu/GaragePrices.h"
#include "menu/MenuPage.h"
#include "profile/ProfileKeys.h"
#include "profile/UnlockedLevels.h"
#include "services/AudioPanel.h"

/// The garage (scene 1). It keeps no game state of its own: it redraws the top bar and the page
/// that shows from the profile whenever either changed, and every button writes the profile at
/// once.
/// Its work is split by page: Menu.cpp (shell), MenuCar.cpp, MenuShop.cpp, MenuArmory.cpp,
/// MenuBoosts.cpp, MenuLevelSelect.cpp and MenuSpecialLevels.cpp.
class Menu : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<Menu>& c);

  void OnStarted() override;
  void OnFrame() override;

  // The operations the scene binds that have work of their own. The rest, families of buttons
  // that differ only by a number, reach the private handlers below through the table in
  // Describe (Menu.cpp).
  void PopUp6ButtonYes();
  void MusicSliderFunction(float newvalue);
  void EffectsSliderFunction(float newvalue);
  void Music();
  void Effects();
  void AchievementsButton();
  void LeaderboardButton();
  void BuyCarYes();
  void BuyStatsYes();
  void ShopTradeCurrencyButton();
  void PopUpUnlockItemsButtonYes();

  // Level select.
  void ModeSelectButtons(bool direction);
  /// "Load" reads the profile's won-level record into the working copy; anything else but
  /// "Save" logs. The menu never saves.
  void CheckAndSetUnlockedLevels(const std::string& action);
  /// 1 to 10: that level of the mode shown; 11: the Extreme button.
  void LevelSelect(int level);
  void Set24HourTimerStartTime();

  // Editor fields, shell.
  Color ColorSelected;
  Color ColorUnselected;
  std::vector<ObjectRef> Menus;
  std::vector<ComponentRef<Image>> MenuButtonImages;
  ComponentRef<Text> CurrencyText;
  ComponentRef<Text> GemsText;
  ObjectRef PopUp;
  std::vector<ObjectRef> PopUpWindow;
  ComponentRef<Slider> MusicSlider;
  ComponentRef<Slider> EffectsSlider;
  ObjectRef MusicCheck;
  ObjectRef EffectsCheck;
  AudioPanel Panel() const { return {MusicCheck, MusicSlider, EffectsCheck, EffectsSlider}; }
  ObjectRef RateGameObject;
  /// The top bar and the pages' area, laid out under the advertising banner; with no banner
  /// to come they take its strip.
  ComponentRef<RectLayout> TopBarLayout;
  ComponentRef<RectLayout> PagesLayout;
  /// A short line over the pages ("Not enough gems"), for a few seconds.
  ObjectRef Notice;
  ComponentRef<Text> NoticeText;

  // Car and stats.
  ComponentRef<Text> StatsText;
  std::vector<ComponentRef<Image>> StatsImages;
  std::vector<ComponentRef<Text>> CarStatPercentText;
  std::vector<ComponentRef<Image>> AddStatsButtons;

  // Shop.
  std::vector<ObjectRef> ShopCarButtons;
  std::vector<Sprite> CarSpritesSideways;
  ComponentRef<Image> ShopPopUpCarImage;
  ComponentRef<Text> ShopPopUpText;
  ComponentRef<Text> ShopPopUpCarName;
  std::vector<ComponentRef<Image>> ShopBuyStatsButtons;
  std::vector<ComponentRef<Text>> ShopPopUpBuyStatsText;
  ComponentRef<Image> ShopPopUpBuyStatsImage;
  std::vector<Sprite> ShopPopUpBuyStatsSprites;
  ComponentRef<Image> ShopTradeCurrency;
  std::vector<ObjectRef> VIPCheckMarks;
  /// What each membership tier pays a day.
  std::vector<ComponentRef<Text>> MembershipRewardTexts;

  // Armory.
  ComponentRef<Image> ArmoryCarImage;
  std::vector<Sprite> CarSprites;
  std::vector<ObjectRef> ArmoryCarGunButtons;
  std::vector<ObjectRef> ArmoryBottomProjectileButtons;
  std::vector<Sprite> ProjectileSprites;
  std::vector<ObjectRef> PopUpProjectileButtons;
  int PopUpTempGunNumber = 0;
  ComponentRef<Text> PopUpUnlockQuestionText;
  ComponentRef<Text> PopUpUnlockPriceText;
  ComponentRef<Image> PopUpUnlockPriceImage;

  // Boosts: the buttons of levels 1 to 3.
  std::vector<ComponentRef<Image>> BoostSpeed;
  std::vector<ComponentRef<Image>> BoostPower;
  std::vector<ComponentRef<Image>> BoostHealth;
  std::vector<ComponentRef<Image>> BoostArmor;

  // Level select.
  std::vector<Color> ModeColor;
  std::vector<ComponentRef<Text>> LevelSelectTextItems;
  std::vector<ObjectRef> ModeDirectionButtons;
  std::vector<ObjectRef> LevelButtonObjects;
  std::vector<ObjectRef> LevelLockCovers;
  /// The line that names the special levels' reward; only while the mode shown has one left.
  ObjectRef SpecialLevelNote;
  /// The won-level record as the level select last read it.
  ::UnlockedLevels::Flags UnlockedLevels{};

  /// Cost of the chosen boosts at a level start.
  int CurrencyNeededToStart() const;
  int GemsNeededToStart() const;

 private:
  // Shell.
  void SetMenus(MenuPage page);
  void OpenPopUp(int popupnumber);
  void HidePopUp();
  void SetTopBarText();
  void TakeTheBannersStrip();

  // Pages, redrawn while they show whenever the profile changed.
  void SetCarMenu();
  void SetShopMenu();
  void SetArmoryMenu();
  /// False when a boost holds a level no button shows (said in the log, again each frame).
  bool SetBoostMenu();

  void AddStat(const IntKey& key);
  void ShopCarButton(int car);
  void ShopBuyStatsButton(int offer);
  void FillCarPopUp();
  void FillStatsPopUp();
  void ArmoryCarGunButton(int gun);
  void UnlockProjectile(int kind);
  void FillUnlockPopUp();
  void PopUpUnlockItems(int question, int price, int priceimage);
  void FillProjectilePopUp();
  void SetPopUpProjectile(int buttonnumber);
  // A boost's level button: the boost's key and the level it chooses, 1 to 3.
  struct BoostButton {
    IntKey Boost;
    int Level;
  };
  void PressBoost(BoostButton button);

  void LoadLevelSelect();
  void SetLevelLockCovers();
  void LevelSelectDisplay(bool extreme);
  void ShowModeArrows(int mode);
  void StartLevel(int level);
  void FixBoosts();
  bool IsSpecialLevel(int mode, int level) const;

  void SetSpecialLevels();
  TimeSpan Check24HourTimerRemaining();

  void EmitPurchase(const std::string& item);
  /// Says that the balance `in` does not cover a tap's price.
  void NotEnough(GaragePrices::Paid in);

  int ShopCarToBuy = 0;
  int ShopStatsToBuy = 0;
  int ArmoryUnlockItem = 0;
  TimeSpan Set24HourTimerMaxTime = TimeSpan::FromHours(24);
  // A damaged won-level record is reported once a visit, not every time the page opens.
  bool reportedDamagedLevels_ = false;
  // What the top bar and the page showing were last drawn from: the page (-1: none of those
  // redrawn) and the profile's revision.
  bool refreshed_ = false;
  int refreshedPage_ = -1;
  uint64_t refreshedRevision_ = 0;
  // Real time at which the notice goes.
  double noticeEnds_ = 0.0;
};
