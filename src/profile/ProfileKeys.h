#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "profile/ShotKinds.h"

class ProfileStore;

/// A profile key of a fixed name. `Default` is what the first start writes, for the keys of the
/// first-run table; the others' writers create them with values of their own, and their
/// `Default` is only what a read of the absent key yields. Any read of an absent key yields 0,
/// 0.0 or the empty text, as the store gives it.
struct IntKey {
  const char* Name;
  int32_t Default;
  int32_t Get(const ProfileStore& profile) const;
  void Set(ProfileStore& profile, int32_t value) const;
};

struct FloatKey {
  const char* Name;
  float Default;
  float Get(const ProfileStore& profile) const;
  void Set(ProfileStore& profile, float value) const;
};

struct StringKey {
  const char* Name;
  const char* Default;
  std::string Get(const ProfileStore& profile) const;
  void Set(ProfileStore& profile, const std::string& value) const;
};

/// Integer keys built at run time: the prefix and the index's decimal digits ("Gun" + 3 is
/// "Gun3"), for indices First to First + Count - 1.
struct IndexedIntKey {
  const char* Prefix;
  int First;
  int Count;
  std::string Name(int index) const;
  int32_t Get(const ProfileStore& profile, int index) const;
  void Set(ProfileStore& profile, int index, int32_t value) const;
};

/// Every key the game keeps in the profile: a typo in a key name is a compile error, not a
/// silent 0. The first-run table below is built from these, in the order the first start
/// writes them.
struct ProfileKeys {
  using KeyValue = std::variant<int, float, std::string>;
  struct Default {
    std::string Key;
    KeyValue Value;
  };

  // Keys with a first-run default, in writing order.
  static constexpr FloatKey MusicVolume{"MusicVolume", 0.75f};
  static constexpr FloatKey EffectsVolume{"EffectsVolume", 0.75f};
  static constexpr IntKey Music{"Music", 1};
  static constexpr IntKey Effects{"Effects", 1};
  static constexpr IntKey CurentLevel{"CurentLevel", 0};
  /// 31 won-level flags joined by "|"; see `UnlockedLevels` (profile/UnlockedLevels.h).
  static constexpr StringKey UnlockedLevels{
      "UnlockedLevels", "0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0"};
  /// "Achievement1" to "Achievement5": 1 once achievement n - 1 was earned here.
  static constexpr IndexedIntKey Achievement{"Achievement", 1, 5};
  static constexpr IntKey StatsToSpend{"StatsToSpend", 0};
  static constexpr IntKey Speed{"Speed", 0};
  static constexpr IntKey Power{"Power", 0};
  static constexpr IntKey Health{"Health", 0};
  static constexpr IntKey Armor{"Armor", 0};
  /// "Gun0" to "Gun5": slot owned; 0 and 1 start owned.
  static constexpr IndexedIntKey Gun{"Gun", 0, 6};
  /// "ProjectileForGun0" to 5: the projectile kind the slot fires.
  static constexpr IndexedIntKey ProjectileForGun{"ProjectileForGun", 0, 6};
  /// "Projectile" + the weapon number of each shot kind: kind owned; the kind table says which
  /// a first run owns.
  static constexpr IndexedIntKey Projectile{"Projectile", 0, ShotKinds::Count};
  static constexpr IntKey Currency{"Currency", 0};
  static constexpr IntKey Gems{"Gems", 0};
  static constexpr IntKey Energy{"Energy", 3};
  static constexpr IntKey BoostSpeed{"BoostSpeed", 0};
  static constexpr IntKey BoostPower{"BoostPower", 0};
  static constexpr IntKey BoostHealth{"BoostHealth", 0};
  static constexpr IntKey BoostArmor{"BoostArmor", 0};
  static constexpr IntKey GameMode{"GameMode", 0};
  static constexpr IntKey UnlockedGameModes{"UnlockedGameModes", 0};
  static constexpr IntKey Cars{"Cars", 0};
  static constexpr IntKey Car1{"Car1", 0};
  static constexpr IntKey Car2{"Car2", 0};
  static constexpr IntKey VIP1{"VIP1", 0};
  static constexpr IntKey VIP2{"VIP2", 0};
  static constexpr IntKey SpecialLevel{"SpecialLevel", 0};

  // Keys their writer creates when it first needs them.
  static constexpr StringKey SavedTime{"SavedTime", ""};
  static constexpr StringKey SavedTimeVIP{"SavedTimeVIP", ""};
  static constexpr IntKey TimePlayed{"TimePlayed", 0};
  static constexpr StringKey TwentyFourHourTimerStartTime{"24HourTimerStartTime", ""};
  static constexpr IntKey SpecialLevelEasy{"SpecialLevelEasy", 0};
  static constexpr IntKey SpecialLevelMedium{"SpecialLevelMedium", 0};
  static constexpr IntKey SpecialLevelHard{"SpecialLevelHard", 0};
  static constexpr IntKey SpecialLevelEasyComplete{"SpecialLevelEasyComplete", 0};
  static constexpr IntKey SpecialLevelMediumComplete{"SpecialLevelMediumComplete", 0};
  static constexpr IntKey SpecialLevelHardComplete{"SpecialLevelHardComplete", 0};
  static constexpr IntKey RateGame{"RateGame", 0};
  static constexpr IntKey RateGameCounter{"RateGameCounter", 0};

  /// Today's special level of modes 0 to 2, and whether it was played.
  static constexpr IntKey SpecialLevelOfMode[3] = {SpecialLevelEasy, SpecialLevelMedium,
                                                   SpecialLevelHard};
  static constexpr IntKey SpecialLevelCompleteOfMode[3] = {
      SpecialLevelEasyComplete, SpecialLevelMediumComplete, SpecialLevelHardComplete};

  /// 31 flags of "0" joined by "|".
  static std::string EmptyUnlockedLevels() { return UnlockedLevels.Default; }
  /// Every key that has a first-run default, in writing order.
  static const std::vector<Default>& FirstRunDefaults();
  /// Writes the first-run default of every absent key, in order; present keys stay as they are.
  static void WriteFirstRunDefaults(ProfileStore& profile);
  /// Every key a battle reads, at its start or while it runs: the battle's own scripts, the
  /// enemies and their shots, and what runs through every scene (the audio, the games service's
  /// play time and achievements, the energy and membership timer). A battle's run record keeps
  /// these of the profile and a replay sets these: the rest (what only the garage reads) would
  /// play the same whatever it held.
  static const std::vector<std::string>& BattleReads();
};
