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

std::string IndexedIntKey::Name(int index) const { return Prefix + std::to_string(index); }
int32_t IndexedIntKey::Get(const ProfileStore& profile, int index) const {
  return profile.GetInt(Name(index));
}
void IndexedIntKey::Set(ProfileStore& profile, int index, int32_t value) const {
  profile.SetInt(Name(index), value);
}

static_assert(std::char_traits<char>::length(ProfileKeys::UnlockedLevels.Default) == 61,
              "31 flags and 30 bars");

const std::vector<ProfileKeys::Default>& ProfileKeys::FirstRunDefaults() {
  // Built once; the table is constant data, not state.
  static const std::vector<Default> table = [] {
    std::vector<Default> t;
    auto add = [&t](const auto& key) { t.push_back({key.Name, KeyValue(key.Default)}); };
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

void ProfileKeys::WriteFirstRunDefaults(ProfileStore& profile) {
  for (const auto& d : FirstRunDefaults()) {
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
