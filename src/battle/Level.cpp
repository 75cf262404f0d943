/*
 * Directs one battle from its first frame to the return to the menu. OnStarted reads the profile
 * into the shared BattleState; after that OnFrame refreshes the display, checks the player's
 * health, summons bikes while a wave runs and hands the other phases to InterludeMethod. Waves end
 * in a boss or, in Extreme, sometimes in the next wave. Countdowns move the phase on here, while
 * the car and the boss move it on through Report. A win or a loss runs its own countdown, and the
 * button operations stop and resume play through the engine's time scale.
 */
#include "battle/Level.h"

#include <algorithm>
#include <cstdio>

#include "App.h"
#include "Engine.h"
#include "Input.h"
#include "Log.h"
#include "ProfileStore.h"
#include "Random.h"
#include "Saturating.h"
#include "SceneObject.h"
#include "Time.h"
#include "Trace.h"
#include "battle/CombatFormulas.h"
#include "profile/GameModes.h"
#include "profile/ProfileKeys.h"
#include "profile/UnlockedLevels.h"
#include "services/Admob.h"
#include "services/AudioPanel.h"
#include "services/GPServices.h"
#include "services/LoadingScreenManager.h"

namespace {

// One decimal place, so 83.26 becomes "83.3 s"; snprintf cuts off text that would overrun the
// buffer.
std::string Seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", s);
  return text;
}

// A reference that resolves to nothing is skipped, so a scene may lack a panel without stopping
// the battle.
void SetShown(const ObjectRef& object, bool shown) {
  if (SceneObject* o = object.Get()) o->SetActive(shown);
}
}  // namespace

void Level::Describe(ScriptClassBuilder<Level>& c) {
  c.Field("PlayPauseSprite", &Level::PlayPauseSprite)
      .Field("PlayPauseImage", &Level::PlayPauseImage)
      .Field("PopUpAudio", &Level::PopUpAudio)
      .Field("MusicSlider", &Level::MusicSlider)
      .Field("EffectsSlider", &Level::EffectsSlider)
      .Field("MusicCheck", &Level::MusicCheck)
      .Field("EffectsCheck", &Level::EffectsCheck)
      .Field("GemsText", &Level::GemsText)
      .Field("CurrencyText", &Level::CurrencyText)
      .Field("ScoreText", &Level::ScoreText)
      .Field("PlayerCar", &Level::PlayerCar)
      .Field("BikeSpawnpoints", &Level::BikeSpawnpoints)
      .Field("BossHealthImage", &Level::BossHealthImage)
      .Field("Explosion", &Level::Explosion)
      .Field("HealthImage", &Level::HealthImage)
      .Field("InfoText", &Level::InfoText)
      .Field("BossCar", &Level::BossCar)
      .Field("EnemyBike", &Level::EnemyBike)
      .Field("ExitPopUp", &Level::ExitPopUp)
      .Field("RoadMaterials", &Level::RoadMaterials)
      .Field("RoadRenderer", &Level::RoadRenderer)
      .Field("BlackOverlay", &Level::BlackOverlay)
      .Field("EarnedPanel", &Level::EarnedPanel)
      .Field("EarnedText", &Level::EarnedText)
      .Field("SpecialLevelBadge", &Level::SpecialLevelBadge)
      .Operation("PlayPauseButton", &Level::PlayPauseButton)
      .Operation("PopUpAudioButton", &Level::PopUpAudioButton)
      .Operation("MusicSliderFunction", &Level::MusicSliderFunction)
      .Operation("EffectsSliderFunction", &Level::EffectsSliderFunction)
      .Operation("Music", &Level::Music)
      .Operation("Effects", &Level::Effects)
      .Operation("PopUp6ButtonYes", &Level::PopUp6ButtonYes)
      .Operation("PopUp6ButtonNo", &Level::PopUp6ButtonNo);
}

// The registered reference points into this object, so it reads as none once the director is
// destroyed and needs no matching removal.
void Level::OnCreated() { BattleState::Register(Object(), State); }

// Changes the phase and does nothing else; the work that follows, such as creating the boss or
// paying out a win, happens in the director's own frame and not inside the reporting script's
// call.
void Level::Report(BattleReport report) {
  switch (report) {
    case BattleReport::PlayerInPosition:
      // An arrival counts only while the car is being moved, so a repeated report can't bring in a
      // second boss.
      if (State.Phase == BattlePhase::PlayerMove) Enter(BattlePhase::PlayerMoved);
      break;
    case BattleReport::BossInPosition:
      // A player destroyed during the entry keeps the interlude: the game-over countdown runs
      // only inside it.
      if (!State.Dead) Enter(BattlePhase::BossFight);
      break;
    case BattleReport::BossDestroyed:
      // BossDown counts as an interlude, so InterludeMethod runs on the next frame and picks it up
      // in BossDestroyedStep, which moves to another phase on each of its paths and so handles one
      // report once.
      Enter(BattlePhase::BossDown);
      break;
  }
}

void Level::OnStarted() {
  SetShown(BlackOverlay, true);
  if (Image* button = PlayPauseImage.Get()) {
    if (!PlayPauseSprite.empty()) button->Picture = PlayPauseSprite[0];
    button->Color = Color{1.0f, 0.0f, 0.0f, 1.0f};
  }

  SetShown(BossHealthImage, false);
  SetShown(InfoText, false);
  SetShown(ExitPopUp, false);
  SetShown(PopUpAudio, false);
  SetShown(EarnedPanel, false);

  ProfileStore& profile = GetProfile();
  // Taken before any pick-up can change the balances, as the end panel shows the difference from
  // these two numbers.
  earnings_.Start(ProfileKeys::Currency.Get(profile), ProfileKeys::Gems.Get(profile));
  SetShown(SpecialLevelBadge, ProfileKeys::SpecialLevel.Get(profile) == 1);
  // The repaired values are also written back to the profile. Later steps read the mode from there
  // again, so State and profile have to agree from the start.
  State.GameMode = ProfileValueInRange(ProfileKeys::GameMode, 0, GameModes::Extreme);
  State.WaveNumber = ProfileValueInRange(ProfileKeys::CurentLevel, 1, GameModes::LevelsPerMode);

  bikeLimitFault_.Finish(GetLog());
  State.HealthMax = CombatFormulas::MaxHealth(ProfileKeys::Health.Get(profile),
                                              ProfileKeys::BoostHealth.Get(profile));
  // Health must be filled before the first OnFrame, which takes a value of zero or less as the
  // car's destruction.
  State.HealthCurrent = State.HealthMax;

  ReportBattleStartAchievements();
  // Needs the mode and wave set above, because they decide which surface is laid.
  SetRoadMaterial(SelectRoadMaterial());
  startedAt_ = GetTime().GameTime;
  GetLog().Info("battle: started, " + BattleName());
}

// A mode without a name is shown by its number. Extreme counts waves where the other modes count
// levels, so the word changes with it.
std::string Level::BattleName() const {
  const std::string_view name = GameModes::Name(State.GameMode);
  const std::string mode = name.empty() ? std::to_string(State.GameMode) : std::string(name);
  return "mode " + mode + (State.GameMode == GameModes::Extreme ? ", wave " : ", level ") +
         std::to_string(State.WaveNumber);
}

// The order matters. WatchBossFight comes first to see a phase reported since the last frame.
// Health is checked before the interlude, so a car destroyed now starts its countdown in this same
// frame. SummonBikes also comes before the interlude, so when it ends a wave the next intro is
// shown without a frame's gap.
void Level::OnFrame() {
  WatchBossFight();

  // Done on the first frame instead of in OnStarted; the black overlay covers the field until the
  // ad has been asked for.
  if (!PlayedAd) {
    BattleStartAd();
    PlayedAd = true;
    SetShown(BlackOverlay, false);
  }

  // True on each frame the key is held, which does no harm: showing the pop-up and stopping time
  // again changes nothing.
  if (GetInput().BackHeld()) {
    SetShown(ExitPopUp, true);
    GetEngine().SetTimeScale(0.0f);
  }

  ProfileStore& profile = GetProfile();
  if (Text* t = GemsText.Get()) t->Value = std::to_string(ProfileKeys::Gems.Get(profile));
  if (Text* t = CurrencyText.Get()) t->Value = std::to_string(ProfileKeys::Currency.Get(profile));
  if (Text* t = ScoreText.Get()) t->Value = std::to_string(State.Score);

  if (State.HealthCurrent > State.HealthMax) {
    // Cut back now; the bar catches up next frame.
    State.HealthCurrent = State.HealthMax;
  } else if (State.HealthCurrent > 0.0f) {
    if (Image* bar = HealthImage.Get()) bar->SetFillAmount(State.HealthCurrent / State.HealthMax);
  } else if (!State.Dead) {
    // PlayerDestroyed sets Dead, so this runs once although health stays at zero or below on the
    // following frames.
    PlayerDestroyed();
  }

  if (BikeWave) SummonBikes();
  if (State.Interlude()) InterludeMethod();
  bikeLimitFault_.EndFrame(GetLog());
}

// Returns a value that is sure to lie in the range, and stores it when it had to be changed. With
// a range of 1 to 10, a stored 14 is logged, saved as 10 and played as 10.
int Level::ProfileValueInRange(const IntKey& key, int lo, int hi) {
  ProfileStore& profile = GetProfile();
  const int value = key.Get(profile);
  if (value >= lo && value <= hi) return value;
  const int fixed = std::clamp(value, lo, hi);
  GetLog().Error(std::string("Level: the profile's \"") + key.Name + "\" is " +
                 std::to_string(value) + ", outside " + std::to_string(lo) + " to " +
                 std::to_string(hi) + "; the battle plays " + std::to_string(fixed));
  key.Set(profile, fixed);
  return fixed;
}

// The levelled modes have a fixed surface for each level: level 3 takes RoadMaterials[2]. Extreme
// draws at random until the surface differs from the one now on the road, so a new wave can be
// told by its road.
std::shared_ptr<Material> Level::SelectRoadMaterial() {
  SpriteRenderer* road = RoadRenderer.Get();
  std::shared_ptr<Material> now = road ? road->Material : nullptr;
  if (State.GameMode != GameModes::Extreme) {
    const int index = State.WaveNumber - 1;
    // Outside the ten levels there is no road of its own: keep the one laid.
    if (index < 0 || index >= static_cast<int>(RoadMaterials.size())) return now;
    return RoadMaterials[index];
  }
  OldRoadMaterial = now;
  // Without a different surface to pick, the draw below would never end.
  if (std::none_of(RoadMaterials.begin(), RoadMaterials.end(),
                   [&](const auto& m) { return m != OldRoadMaterial; }))
    return OldRoadMaterial;
  const int count = static_cast<int>(RoadMaterials.size());
  do {
    const int r = GetRandom().Range(0, 11);
    // A draw past the end of the list counts as the old surface, which makes the loop draw again.
    // With 4 materials a 7 is thrown away; the check above guarantees that some draw can succeed.
    CurrentRoadMaterial = r < count ? RoadMaterials[r] : OldRoadMaterial;
  } while (CurrentRoadMaterial == OldRoadMaterial);
  return CurrentRoadMaterial;
}

// The limit on bikes riding at the same time, not on the wave's total. Past wave 10 of Extreme it
// grows by one every second wave: wave 13 gives 6 + 3 / 2 = 7 and wave 14 gives 8.
int Level::BikesAllowedInPlay() {
  const int mode = ProfileKeys::GameMode.Get(GetProfile());
  const int w = State.WaveNumber;
  if (mode == GameModes::Extreme) {
    if (w < 3) return 2;
    if (w <= 4) return 3;
    if (w <= 6) return 4;
    if (w <= 8) return 5;
    if (w <= 10) return 6;
    return 6 + (w - 10) / 2;
  }
  if (mode >= 0 && mode < GameModes::Extreme && w <= 10) {
    if (w <= 4) return 2;
    if (w <= 8) return 3;
    return 4;
  }
  // No rule covers this mode and wave. A limit of 0 lets no further bike in, and the fault is
  // noted for the log.
  bikeLimitFault_.Hit(GetLog());
  return 0;
}

// Two kinds of timer space the bikes out: one between any two bikes, and one for each spawn point
// so that bikes don't appear on top of each other. All of them run down here, whether or not a
// bike can come.
void Level::SummonBikes() {
  const float dt = GetTime().DeltaTime;
  SummonBikeTimerTemp -= dt;
  for (float& t : BikeSpawnpointTimers) t -= dt;

  const int allowed = BikesAllowedInPlay();

  // At most one bike a frame. BikesToSummon is what the wave still owes, while BikesInPlay is what
  // is on the road now.
  if (BikesToSummon > 0.0f && State.BikesInPlay < static_cast<float>(allowed) &&
      SummonBikeTimerTemp <= 0.0f) {
    const int r = GetRandom().Range(0, 11);
    // A spawn point missing from the scene counts as blocked.
    SceneObject* spawn =
        r < static_cast<int>(BikeSpawnpoints.size()) ? BikeSpawnpoints[r].Get() : nullptr;
    // A blocked point costs no waiting time: SummonBikeTimerTemp stays at or below zero, so the
    // next frame draws another point.
    if (BikeSpawnpointTimers[r] <= 0.0f && spawn) {
      Instantiate(EnemyBike, spawn->GetTransform().Position(), 0.0f);
      BikesToSummon -= 1.0f;
      State.BikesInPlay += 1.0f;
      BikeSpawnpointTimers[r] = SpawnpointBikeTimer;
      SummonBikeTimerTemp = SummonBikeTimer;
      if (GetTrace().Enabled()) GetTrace().Emit("bike", {{"action", "summoned"}, {"spawn", r}});
    }
  }

  // Both counts must be used up; bikes still riding hold the wave open after the last one was
  // summoned.
  if (BikesToSummon <= 0.0f && State.BikesInPlay <= 0.0f) {
    // In Extreme a boss comes after even waves only: wave 3 passes straight into wave 4, and wave
    // 4 ends with a boss.
    if (State.GameMode == GameModes::Extreme && State.WaveNumber % 2 != 0) {
      State.WaveNumber = Saturating::Add(State.WaveNumber, 1);
      NextWave();
    } else {
      SummonBoss();
    }
  }
}

// Sets up the wave named by State.WaveNumber, so a caller that moves on must raise the number
// first. Level 4 of mode 1 gets (1 + 4) * 10 + 50 = 100 bikes; wave 6 of Extreme gets 60.
void Level::NextWave() {
  SetRoadMaterial(SelectRoadMaterial());
  State.BikesInPlay = 0.0f;
  // Wide, and held to an int's range: the count is shown and traced as one.
  BikesToSummon = static_cast<float>(
      Saturating::Clamp(State.GameMode == GameModes::Extreme
                            ? int64_t{State.WaveNumber} * 10
                            : (int64_t{State.GameMode} + State.WaveNumber) * 10 + 50));
  Enter(BattlePhase::WaveIntro);
  // Holds SummonBikes back until the intro's countdown is over.
  BikeWave = false;
  NextWaveTimerTemp = NextWaveTimer;
  GameOverCountDownTemp = GameOverCountDown;
  SummonBikeTimerTemp = SummonBikeTimer;
  // Every spawn point starts out blocked for its full time, as if a bike had just left it.
  BikeSpawnpointTimers.fill(SpawnpointBikeTimer);

  if (GetTrace().Enabled())
    GetTrace().Emit("wave", {{"number", State.WaveNumber},
                             {"bikes", Saturating::Clamp(static_cast<int64_t>(BikesToSummon))}});
  Phase("wave_intro");
}

// BikeWave has to go off here; otherwise SummonBikes would find the finished wave again on the
// next frame and restart the boss countdown for ever.
void Level::SummonBoss() {
  Enter(BattlePhase::BossIntro);
  BikeWave = false;
  BossIncomingCountDownTemp = BossIncomingCountDown;
  GameOverCountDownTemp = GameOverCountDown;
  Phase("boss_intro");
}

// The tests are separate ifs, not a switch, because one step can lead into the next within a
// frame. At the start NextWave sets WaveIntro and the block below already counts it down; a
// destroyed boss can set Victory and VictoryStep shows it at once.
void Level::InterludeMethod() {
  const float dt = GetTime().DeltaTime;

  if (State.StartGame()) {
    // The time scale belongs to the engine and may still be 0 from a pause, which would hold the
    // countdowns.
    GetEngine().SetTimeScale(1.0f);
    NextWave();
  }

  if (State.InterludeNextWave()) {
    NextWaveTimerTemp -= dt;
    if (NextWaveTimerTemp > 0.0f) {
      SetInfoText("Level", true);
    } else {
      SetShown(InfoText, false);
      // Summoning begins on the next frame, since OnFrame has already passed its BikeWave test for
      // this one.
      BikeWave = true;
      Enter(BattlePhase::Wave);
      Phase("wave");
    }
  }

  if (State.InterludeBossIncoming()) {
    BossIncomingCountDownTemp -= dt;
    if (BossIncomingCountDownTemp > 0.0f) {
      SetInfoText("Boss!", true);
    } else {
      // No countdown ends this phase; it lasts until PlayerInPosition is reported.
      Enter(BattlePhase::PlayerMove);
      SetShown(InfoText, false);
      // The player's car now drives to its place for the fight and reports its arrival.
      Phase("player_move");
    }
  }

  if (State.InterludePlayerMoved()) {
    SetShown(BossHealthImage, true);
    Instantiate(BossCar, Vector3{-2.15f, -7.0f, 0.0f}, 0.0f);
    BossIncomingCountDownTemp = BossIncomingCountDown;
    // Leaving PlayerMoved at once keeps this block from creating another boss on the next frame.
    Enter(BattlePhase::BossEntry);
    // The interlude lasts until the boss reports that it has reached its place.
    bossEntering_ = true;
    Phase("boss_entry");
  }

  if (State.BossDead()) BossDestroyedStep();
  if (Victory) VictoryStep();
  if (GameOver) GameOverStep();
}

// The text is held twice, by the object itself and by its child "NextWaveForeground", and both
// must change together or two different messages would show. Switching the object on is part of
// the call; callers hide it themselves.
void Level::SetInfoText(const std::string& temptext, bool addwavenumber) {
  SceneObject* info = InfoText.Get();
  if (!info) return;
  info->SetActive(true);
  const std::string text =
      addwavenumber ? temptext + "\n" + std::to_string(State.WaveNumber) : temptext;
  if (SceneObject* front = info->FindChild("NextWaveForeground"))
    if (Text* t = front->GetComponent<Text>()) t->Value = text;
  if (Text* t = info->GetComponent<Text>()) t->Value = text;
}

void Level::ReportBattleStartAchievements() {
  if (GPServices* services = GPServices::Run(GetEngine()).Instance.Get())
    services->ReportEarnedAchievements();
}

void Level::BattleStartAd() {
  Admob* ads = Admob::Run(GetEngine()).Instance.Get();
  if (ads && ads->InterstitialReady)
    ads->ShowInterstitialAd();
  else
    GetLog().Info("Interstitial Ad Not Ready");
}

void Level::BattleEndAd() {
  Admob* ads = Admob::Run(GetEngine()).Instance.Get();
  if (ads && ads->InterstitialReady) ads->ShowInterstitialAd();
}

void Level::ReportAchievement(int achievementnumber) {
  if (GPServices* services = GPServices::Run(GetEngine()).Instance.Get())
    services->ReportAchievement(achievementnumber);
}

// The trace carries the result as given, but the log tells only "victory" apart and writes any
// other text as "game over".
void Level::Outcome(const char* result) {
  if (GetTrace().Enabled())
    GetTrace().Emit("outcome", {{"result", result}, {"score", State.Score}});
  GetLog().Info(std::string("battle: ") +
                (std::string(result) == "victory" ? "victory" : "game over") + ", " + BattleName() +
                ", score " + std::to_string(State.Score) + ", " +
                Seconds(GetTime().GameTime - startedAt_));
}

// Turns the battle into a loss and starts GameOverStep's countdown, which InterludeMethod runs on
// the frames that follow.
void Level::PlayerDestroyed() {
  if (Image* bar = HealthImage.Get()) bar->SetFillAmount(0.0f);
  if (SceneObject* car = PlayerCar.Get()) {
    const Transform& t = car->GetTransform();
    if (SceneObject* boom = Instantiate(Explosion, t.Position(), t.Rotation()))
      Destroy(*boom, 1.0f);
    // Switched off, not destroyed, so references to the car still resolve for the rest of the
    // battle.
    car->SetActive(false);
  }
  // Stops a victory countdown that is still running, so that just one of the two countdowns leads
  // to the menu.
  Victory = false;
  State.Dead = true;
  GameOver = true;
  // Whatever was under way ends, but the wave's bikes keep coming until the countdown is over;
  // a move to the fight's place is left as it is, with the car gone.
  if (State.Phase != BattlePhase::PlayerMove) Enter(BattlePhase::Outcome);
  Outcome("game_over");
  // Only Extreme reports a score to the leaderboard; its waves have no last level, so the score is
  // its measure.
  if (ProfileKeys::GameMode.Get(GetProfile()) == GameModes::Extreme) {
    if (GPServices* services = GPServices::Run(GetEngine()).Instance.Get())
      services->ReportToLeaderboard(0, State.Score);
  }
}

// Loads the flags, marks one and saves them all. The mode is read from the profile, so this has to
// run before the profile is moved on to the next mode.
void Level::MarkLevelWon() {
  CheckAndSetUnlockedLevels("Load");
  const int mode = ProfileKeys::GameMode.Get(GetProfile());
  const int index = ::UnlockedLevels::Index(mode, State.WaveNumber);
  // Only the 31 flags exist; a level outside them has nothing to mark.
  if (index >= 0) {
    // A copy, not a reference: the earnings find the newly opened level by comparing the flags on
    // both sides of the mark.
    const ::UnlockedLevels::Flags before = UnlockedLevels;
    UnlockedLevels[static_cast<size_t>(index)] = 1;
    earnings_.LevelWon(before, UnlockedLevels, mode, State.WaveNumber);
    if (GetTrace().Enabled()) GetTrace().Emit("level_won", {{"index", index}});
  }
  CheckAndSetUnlockedLevels("Save");
}

// Pays out a destroyed boss, then either goes on (Extreme) or ends the battle as won. Achievement
// flags are stored before they are reported, so a later boss doesn't report them again.
void Level::BossDestroyedStep() {
  SetShown(BossHealthImage, false);
  ProfileStore& profile = GetProfile();
  if (ProfileKeys::Achievement.Get(profile, 1) == 0) {
    ProfileKeys::Achievement.Set(profile, 1, 1);
    ReportAchievement(0);
  }
  const int m = ProfileKeys::GameMode.Get(profile);
  if (ProfileKeys::CurentLevel.Get(profile) == 10) {
    // The stored flag lies one above the reported number, as flag 1 is taken by the first boss.
    // Finishing mode 1 sets flag 3 and reports achievement 2.
    if (ProfileKeys::Achievement.Get(profile, m + 2) == 0) {
      ProfileKeys::Achievement.Set(profile, m + 2, 1);
      ReportAchievement(m + 1);
    }
    // Raises the unlocked mode but never lowers it: with mode 2 already unlocked, winning mode 0
    // again leaves it at 2.
    if (m != GameModes::Extreme && ProfileKeys::UnlockedGameModes.Get(profile) <= m)
      ProfileKeys::UnlockedGameModes.Set(profile, m + 1);
    if (m == GameModes::Extreme) {
      State.WaveNumber = Saturating::Add(State.WaveNumber, 1);
      NextWave();
    } else {
      MarkLevelWon();
      // Comes after MarkLevelWon, which would otherwise mark a level of the next mode.
      ProfileKeys::GameMode.Set(profile, m + 1);
      Enter(BattlePhase::Outcome);
      Victory = true;
      Outcome("victory");
    }
  } else if (m == GameModes::Extreme) {
    State.WaveNumber = Saturating::Add(State.WaveNumber, 1);
    NextWave();
  } else {
    MarkLevelWon();
    Enter(BattlePhase::Outcome);
    Victory = true;
    Outcome("victory");
  }
}

// Called after a win and after a loss. The flag is cleared in both cases, so the next battle isn't
// taken for a special level unless it is set again.
void Level::SettleSpecialLevel() {
  ProfileStore& profile = GetProfile();
  if (ProfileKeys::SpecialLevel.Get(profile) != 1) return;
  const int m = ProfileKeys::GameMode.Get(profile);
  // The mode is the array's index, so a value outside 0 to 2 has to be kept away from it.
  if (m >= 0 && m <= 2) ProfileKeys::SpecialLevelCompleteOfMode[m].Set(profile, 1);
  ProfileKeys::SpecialLevel.Set(profile, 0);
}

// Called each frame while Victory is set. The earnings are worked out anew every time, so a coin
// picked up during the countdown still appears in the panel.
void Level::VictoryStep() {
  VictoryTimer -= GetTime().DeltaTime;
  SetInfoText("Victory!", false);
  ShowEarnings();
  if (VictoryTimer > 0.0f) return;
  SetShown(InfoText, false);
  SetShown(EarnedPanel, false);
  SettleSpecialLevel();
  // Only wins are counted here; GameOverStep leaves the counter alone.
  ProfileKeys::RateGameCounter.Set(
      GetProfile(), Saturating::Add(ProfileKeys::RateGameCounter.Get(GetProfile()), 1));
  BattleEndAd();
  bikeLimitFault_.Finish(GetLog());
  // Once: the menu takes over at the start of the next frame.
  Victory = false;
  LoadingScreenManager::LoadScene(GetScenes(), 1);
}

// The loss runs on its own timer, which NextWave and SummonBoss fill in advance, so it is ready
// whenever the car is destroyed.
void Level::GameOverStep() {
  GameOverCountDownTemp -= GetTime().DeltaTime;
  SetInfoText("Destroyed!", false);
  ShowEarnings();
  if (GameOverCountDownTemp > 0.0f) return;
  SetShown(InfoText, false);
  SetShown(EarnedPanel, false);
  SettleSpecialLevel();
  BattleEndAd();
  bikeLimitFault_.Finish(GetLog());
  // Without this the ad and the scene change would be asked for again if another frame ran before
  // the menu takes over.
  GameOver = false;
  LoadingScreenManager::LoadScene(GetScenes(), 1);
}

void Level::ShowEarnings() {
  SetShown(EarnedPanel, true);
  ProfileStore& profile = GetProfile();
  if (Text* t = EarnedText.Get())
    t->Value = earnings_.Lines(State.Score, ProfileKeys::Currency.Get(profile),
                               ProfileKeys::Gems.Get(profile));
}

// An unknown action is logged and leaves both the flags in memory and the profile as they were.
void Level::CheckAndSetUnlockedLevels(const std::string& action) {
  if (action == "Load") {
    // The leading :: is needed because the member UnlockedLevels hides the type of the same name
    // inside this class.
    UnlockedLevels = ::UnlockedLevels::Parse(ProfileKeys::UnlockedLevels.Get(GetProfile()));
  } else if (action == "Save") {
    ProfileKeys::UnlockedLevels.Set(GetProfile(), ::UnlockedLevels::Format(UnlockedLevels));
  } else {
    GetLog().Error("CW: Level: CheckAndSetUnlockedLevels(string action) FAIL");
  }
}

// The button's picture is the pause state itself: sprite 0 while the battle runs, sprite 1 while
// it is held. BattleHints reads the same picture, so a change to one must be made in both.
void Level::PlayPauseButton() {
  Image* button = PlayPauseImage.Get();
  // Both pictures are needed; with fewer the press does nothing, and time is not stopped either.
  if (!button || PlayPauseSprite.size() < 2) return;
  if (button->Picture == PlayPauseSprite[0]) {
    button->Picture = PlayPauseSprite[1];
    button->Color = Color{0.0f, 1.0f, 0.0f, 1.0f};
    GetEngine().SetTimeScale(0.0f);
  } else {
    button->Picture = PlayPauseSprite[0];
    button->Color = Color{1.0f, 0.0f, 0.0f, 1.0f};
    GetEngine().SetTimeScale(1.0f);
  }
}

// One button opens and closes the panel. Closing sets the time scale to 1 even when the pause
// button still shows its paused picture.
void Level::PopUpAudioButton() {
  SceneObject* panel = PopUpAudio.Get();
  if (!panel) return;
  if (panel->ActiveSelf()) {
    panel->SetActive(false);
    GetEngine().SetTimeScale(1.0f);
    return;
  }
  panel->SetActive(true);
  ProfileStore& profile = GetProfile();
  // The controls are set from the profile at each opening, so they show the stored settings and
  // not what the panel held before.
  if (Slider* s = MusicSlider.Get()) s->SetValue(ProfileKeys::MusicVolume.Get(profile));
  if (Slider* s = EffectsSlider.Get()) s->SetValue(ProfileKeys::EffectsVolume.Get(profile));
  SetShown(MusicCheck, ProfileKeys::Music.Get(profile) != 0);
  SetShown(EffectsCheck, ProfileKeys::Effects.Get(profile) != 0);
  GetEngine().SetTimeScale(0.0f);
}

void Level::MusicSliderFunction(float newvalue) {
  AudioPanel::SetMusicVolume(GetProfile(), newvalue);
}

void Level::EffectsSliderFunction(float newvalue) {
  AudioPanel::SetEffectsVolume(GetProfile(), newvalue);
}

void Level::Music() { Panel().ToggleMusic(GetProfile()); }

void Level::Effects() { Panel().ToggleEffects(GetProfile()); }

void Level::PopUp6ButtonYes() {
  // Logged before quitting, because a battle left this way never reaches Outcome and would have no
  // closing line.
  GetLog().Info("battle: left by the player, " + BattleName() + ", score " +
                std::to_string(State.Score) + ", " + Seconds(GetTime().GameTime - startedAt_));
  GetApp().Quit();
}

void Level::PopUp6ButtonNo() {
  SetShown(ExitPopUp, false);
  GetEngine().SetTimeScale(1.0f);
}

// The renderer shares the material with the list, and BackgroundScroll looks it up again on each
// step, so a swap needs no further notice.
void Level::SetRoadMaterial(std::shared_ptr<Material> material) {
  if (SpriteRenderer* road = RoadRenderer.Get()) road->Material = std::move(material);
}

// Traces the start of the boss fight, which happens in Report and not in a step of the director.
// bossEntering_ makes it a single event per boss. If the car is destroyed during the entry, the
// interlude goes on and no fight is traced.
void Level::WatchBossFight() {
  if (!bossEntering_ || State.Interlude()) return;
  bossEntering_ = false;
  Phase("boss_fight");
}

// Writes to the trace and leaves State.Phase alone; Enter is the call that changes it.
void Level::Phase(const char* name) {
  if (GetTrace().Enabled()) GetTrace().Emit("phase", {{"name", name}});
}
