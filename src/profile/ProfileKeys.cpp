/*
 * Connects the key constants to the profile store and derives two lists from them: the first-run
 * table and the names of the keys a battle reads. Typed Get and Set calls pass a key's name
 * straight to the store, while an indexed key first joins its prefix and index into a name. Both
 * lists are built on first use and then handed out by reference. WriteFirstRunDefaults walks the
 * first-run table and writes through the setter that matches each value's type.
 */
#include "profile/ProfileKeys.h"

#include "ProfileStore.h"

int32_t IntKey::Get(const ProfileStore& profile) const { return profile.GetInt(Name); }
void IntKey::Set(ProfileStore& profile, int32_t value) const { profile.SetInt(Name, value); }

float FloatKey::Get(const ProfileStore& profile) const { return profile.GetFloat(Name); }
void FloatKey::Set(ProfileStore& profile, float value) const { profile.SetFloat(Name, value); }

std::string StringKey::Get(const ProfileStore& profile) const { return profile.GetString(Name); }
void StringKey::Set(ProfileStore& profile, const std::string& value) const {
  profile.SetString(Name, value);
}

// The index is not compared with First and Count here, so callers keep it in range themselves.
std::string IndexedIntKey::Name(int index) const { return Prefix + std::to_string(index); }
int32_t IndexedIntKey::Get(const ProfileStore& profile, int index) const {
  return profile.GetInt(Name(index));
}
void IndexedIntKey::Set(ProfileStore& profile, int index, int32_t value) const {
  profile.SetInt(Name(index), value);
}

// A flag dropped from or added to the long literal in the header stops the build. The length is
// what is tested, not the characters.
static_assert(std::char_traits<char>::length(ProfileKeys::UnlockedLevels.Default) == 61,
              "31 flags and 30 bars");

const std::vector<ProfileKeys::Default>& ProfileKeys::FirstRunDefaults() {
  // Built once; the table is constant data, not state.
  static const std::vector<Default> table = [] {
    std::vector<Default> t;
    // The type of the key's Default picks the variant's alternative, and that later decides which
    // setter writes it.
    auto add = [&t](const auto& key) { t.push_back({key.Name, KeyValue(key.Default)}); };
    // Indices up to ownedUpTo start at 1, the others at 0. Gun with 1 gives Gun0 and Gun1 a 1 and
    // Gun2 to Gun5 a 0; Achievement with 0 gives no 1 at all, as its indices begin at 1.
    auto indexed = [&t](const IndexedIntKey& key, int ownedUpTo) {
      for (int i = key.First; i < key.First + key.Count; ++i)
        t.push_back({key.Name(i), i <= ownedUpTo ? 1 : 0});
    };
    add(MusicVolume);
    add(EffectsVolume);
    add(Music);
    add(Effects);
    add(CurentLevel);
    t.push_back({UnlockedLevels.Name, std::string(UnlockedLevels.Default)});
    indexed(Achievement, 0);
    for (const IntKey& k : {StatsToSpend, Speed, Power, Health, Armor}) add(k);
    indexed(Gun, 1);
    // With -1 every slot gets 0, which here is a shot kind's number rather than a flag.
    indexed(ProjectileForGun, -1);
    for (int k = 0; k < ShotKinds::Count; ++k)
      t.push_back({Projectile.Name(k), ShotKinds::Find(k)->Owned ? 1 : 0});
    for (const IntKey& k :
         {Currency, Gems, Energy, BoostSpeed, BoostPower, BoostHealth, BoostArmor, GameMode,
          UnlockedGameModes, Cars, Car1, Car2, VIP1, VIP2, SpecialLevel})
      add(k);
    return t;
  }();
  return table;
}

const std::vector<std::string>& ProfileKeys::BattleReads() {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> k;
    auto indexed = [&k](const IndexedIntKey& key) {
      for (int i = key.First; i < key.First + key.Count; ++i) k.push_back(key.Name(i));
    };
    // The audio settings, read by the battle's start and the sound controls.
    for (const FloatKey& f : {MusicVolume, EffectsVolume}) k.push_back(f.Name);
    for (const IntKey& i : {Music, Effects}) k.push_back(i.Name);
    // The battle: its mode and level, the car, its stats and boosts, the guns and their shots,
    // the balances the pick-ups add to, and what its outcome reads before it writes.
    for (const IntKey& i : {GameMode, CurentLevel, Cars, Speed, Power, Health, Armor, BoostSpeed,
                            BoostPower, BoostHealth, BoostArmor, Currency, Gems, SpecialLevel,
                            UnlockedGameModes, RateGameCounter})
      k.push_back(i.Name);
    for (const IntKey& i : SpecialLevelCompleteOfMode) k.push_back(i.Name);
    indexed(Gun);
    indexed(ProjectileForGun);
    k.push_back(UnlockedLevels.Name);
    // Run-wide: the earned achievements and the play time (the games service's), the energy and
    // the membership rewards (the timer).
    indexed(Achievement);
    k.push_back(TimePlayed.Name);
    for (const IntKey& i : {Energy, VIP1, VIP2}) k.push_back(i.Name);
    for (const StringKey& s : {SavedTime, SavedTimeVIP}) k.push_back(s.Name);
    return k;
  }();
  return keys;
}

void ProfileKeys::WriteFirstRunDefaults(ProfileStore& profile) {
  for (const auto& d : FirstRunDefaults()) {
    // Presence counts, not the value: an Energy of 0 already stored is not raised to the default
    // 3.
    if (profile.HasKey(d.Key)) continue;
    if (auto* i = std::get_if<int>(&d.Value)) {
      profile.SetInt(d.Key, *i);
    } else if (auto* f = std::get_if<float>(&d.Value)) {
      profile.SetFloat(d.Key, *f);
    } else {
      profile.SetString(d.Key, std::get<std::string>(d.Value));
    }
  }
}
