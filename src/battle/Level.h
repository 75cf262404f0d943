#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "Assets.h"
#include "Image.h"
#include "RepeatedLine.h"
#include "ScriptClass.h"
#include "Slider.h"
#include "SpriteRenderer.h"
#include "Template.h"
#include "Text.h"
#include "battle/BattleEarnings.h"
#include "battle/BattleState.h"
#include "profile/ProfileKeys.h"
#include "profile/UnlockedLevels.h"
#include "services/AudioPanel.h"

/// The battle's director. It owns the battle's shared state, which the other battle scripts
/// find through their scene, and sets it up when the battle starts.
class Level : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<Level>& c);

  /// This battle's shared state (see BattleState).
  BattleState State;

  void OnCreated() override;
  /// What a battle script did: the director steps its phase.
  void Report(BattleReport report);

  void OnStarted() override;
  void OnFrame() override;

  /// "Load" copies the profile's won-level flags into the working copy, "Save" writes them back;
  /// anything else logs and changes nothing.
  void CheckAndSetUnlockedLevels(const std::string& action);

  // The pause button, the audio panel and the exit pop-up.
  void PlayPauseButton();
  void PopUpAudioButton();
  void MusicSliderFunction(float newvalue);
  void EffectsSliderFunction(float newvalue);
  void Music();
  void Effects();
  void PopUp6ButtonYes();
  void PopUp6ButtonNo();

  // Editor fields and working state, in the order the scene editor lists them.
  std::vector<Sprite> PlayPauseSprite;
  ComponentRef<Image> PlayPauseImage;
  ObjectRef PopUpAudio;
  ComponentRef<Slider> MusicSlider;
  ComponentRef<Slider> EffectsSlider;
  ObjectRef MusicCheck;
  ObjectRef EffectsCheck;
  AudioPanel Panel() const { return {MusicCheck, MusicSlider, EffectsCheck, EffectsSlider}; }
  ComponentRef<Text> GemsText;
  ComponentRef<Text> CurrencyText;
  ComponentRef<Text> ScoreText;
  ObjectRef PlayerCar;

 private:
  float BikesToSummon = 0.0f;
  float SummonBikeTimer = 0.5f;
  float SummonBikeTimerTemp = 0.0f;

 public:
  std::vector<ObjectRef> BikeSpawnpoints;

 private:
  float SpawnpointBikeTimer = 3.0f;
  std::array<float, 11> BikeSpawnpointTimers{};

 public:
  ObjectRef BossHealthImage;
  Template Explosion;
  ComponentRef<Image> HealthImage;

 private:
  bool GameOver = false;

 public:
  ObjectRef InfoText;

 private:
  float BossIncomingCountDown = 2.0f;
  float BossIncomingCountDownTemp = 0.0f;
  float NextWaveTimer = 2.0f;
  float NextWaveTimerTemp = 0.0f;

 public:
  Template BossCar;
  Template EnemyBike;

 private:
  bool BikeWave = false;
  float GameOverCountDown = 3.0f;
  float GameOverCountDownTemp = 0.0f;
  bool Victory = false;
  float VictoryTimer = 3.0f;

 public:
  ObjectRef ExitPopUp;
  std::vector<std::shared_ptr<Material>> RoadMaterials;
  ComponentRef<SpriteRenderer> RoadRenderer;

 private:
  std::shared_ptr<Material> OldRoadMaterial;
  std::shared_ptr<Material> CurrentRoadMaterial;
  ::UnlockedLevels::Flags UnlockedLevels{};
  bool PlayedAd = false;
  BattleEarnings earnings_;

 public:
  ObjectRef BlackOverlay;
  /// What the battle gave, shown over the field while its end counts down.
  ObjectRef EarnedPanel;
  ComponentRef<Text> EarnedText;
  /// Says that this battle is the day's special level.
  ObjectRef SpecialLevelBadge;

 private:
  std::shared_ptr<Material> SelectRoadMaterial();
  int BikesAllowedInPlay();
  void SummonBikes();
  void NextWave();
  void SummonBoss();
  /// The one writer of the phase.
  void Enter(BattlePhase phase) { State.Phase = phase; }
  /// Steps the phase each frame of an interlude: the countdowns, the boss's arrival and end, and
  /// the outcome's countdowns.
  void InterludeMethod();
  void SetInfoText(const std::string& temptext, bool addwavenumber);

  void ReportBattleStartAchievements();
  void BattleStartAd();
  void BattleEndAd();
  void PlayerDestroyed();
  void BossDestroyedStep();
  void VictoryStep();
  void GameOverStep();
  void MarkLevelWon();
  void ShowEarnings();
  void SettleSpecialLevel();
  void ReportAchievement(int achievementnumber);
  void Outcome(const char* result);

  void SetRoadMaterial(std::shared_ptr<Material> material);
  void WatchBossFight();
  void Phase(const char* name);

  /// "mode Easy, level 3" (the wave in the Extreme mode), for the log.
  std::string BattleName() const;
  /// A value the battle reads from the profile, brought into [lo, hi]; one outside (only a
  /// damaged profile holds one) is logged and the profile set to the value played.
  int ProfileValueInRange(const IntKey& key, int lo, int hi);

  // Set when the boss is summoned; the first frame after its entry has ended the interlude
  // traces the "boss_fight" phase and clears it.
  bool bossEntering_ = false;
  // Game time at the battle's start: its length leaves out pauses.
  double startedAt_ = 0.0;
  RepeatedLine bikeLimitFault_{
      "CW: Level: BikesAllowedInPlay() FAILED to set tempbikesinplayallowed!"};
};
