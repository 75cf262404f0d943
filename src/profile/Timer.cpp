#include "profile/Timer.h"

#include <algorithm>
#include <cstdint>

#include "Clock.h"
#include "DateTime.h"
#include "Log.h"
#include "ProfileStore.h"
#include "SceneManager.h"
#include "SceneObject.h"
#include "Trace.h"
#include "profile/ProfileKeys.h"

namespace {
const TimeSpan kMembershipPeriod = TimeSpan::FromHours(24);
constexpr int kTier1EnergyLimit = 6;
constexpr int kFreeEnergyLimit = 3;
// No player is away longer than this; a stamp further back (a damaged or hostile one: year 1
// would pay a period a frame for two thousand years) owes only this much.
const TimeSpan kLongestAbsence = TimeSpan::FromDays(3 * 365);
// How far ahead of the clock a stamp of this device can be: a move across time zones and a clock
// set back by hand. Further ahead it would stop refills and rewards until that date.
const TimeSpan kClockSkew = TimeSpan::FromDays(2);

void Raise(ProfileStore& profile, const IntKey& key, int amount) {
  const int64_t sum = static_cast<int64_t>(key.Get(profile)) + amount;
  key.Set(profile, static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX)));
}
}  // namespace

void Timer::OnStarted() {
  GetScenes().KeepAcrossScenes(Object());
  ProfileStore& profile = GetProfile();
  const std::string now = GetClock().Now().ToBinaryText();
  if (!profile.HasKey(ProfileKeys::SavedTime.Name)) ProfileKeys::SavedTime.Set(profile, now);
  if (!profile.HasKey(ProfileKeys::SavedTimeVIP.Name)) ProfileKeys::SavedTimeVIP.Set(profile, now);
}

void Timer::OnFrame() {
  EnergyStep();
  MembershipStep();
}

const Timer::Stamp& Timer::Read(const StringKey& key, Stamp& cache) {
  std::string text = key.Get(GetProfile());
  if (!cache.Parsed || text != cache.Text) {
    cache.Valid = DateTime::TryParseBinaryText(text, cache.Value);
    cache.Text = std::move(text);
    cache.Parsed = true;
  }
  return cache;
}

TimeSpan Timer::Difference(const StringKey& pp, Stamp& cache) {
  const DateTime now = GetClock().Now();
  const Stamp& cached = Read(pp, cache);
  DateTime stamp = cached.Value;
  const bool read = cached.Valid;
  if (!read || stamp - now > kClockSkew) {
    // Left as it is, a broken stamp would stop this clock for good.
    GetLog().Error(std::string("CW: Timer: \"") + pp.Name + "\" held \"" + pp.Get(GetProfile()) +
                   (read ? "\", a time further ahead than the clock can be" : "\", not a time") +
                   "; it starts again from now");
    pp.Set(GetProfile(), now.ToBinaryText());
    return {};
  }
  if (now - stamp > kLongestAbsence) {
    GetLog().Error(std::string("CW: Timer: \"") + pp.Name + "\" held \"" + pp.Get(GetProfile()) +
                   "\", further back than anyone is away; it pays from " +
                   std::to_string(kLongestAbsence.Days()) + " days ago");
    stamp = now - kLongestAbsence;
    pp.Set(GetProfile(), stamp.ToBinaryText());
  }
  return now - stamp;
}

void Timer::Advance(const StringKey& key, Stamp& cache, TimeSpan period) {
  const Stamp& stamp = Read(key, cache);
  if (stamp.Valid) key.Set(GetProfile(), (stamp.Value + period).ToBinaryText());
}

void Timer::EnergyStep() {
  if ((MaxTime - Difference(ProfileKeys::SavedTime, energyStamp_)).Ticks > 0) return;
  Advance(ProfileKeys::SavedTime, energyStamp_, MaxTime);
  ProfileStore& profile = GetProfile();
  const bool tier1 = ProfileKeys::VIP1.Get(profile) == 1;
  const bool noTier = ProfileKeys::VIP1.Get(profile) == 0 && ProfileKeys::VIP2.Get(profile) == 0;
  const int energy = ProfileKeys::Energy.Get(profile);
  // A period at the limit pays nothing: time spent there is not banked.
  if ((tier1 && energy < kTier1EnergyLimit) || (noTier && energy < kFreeEnergyLimit))
    ProfileKeys::Energy.Set(profile, energy + 1);
  if (GetTrace().Enabled()) {
    GetTrace().Emit("timer", {{"period", "energy"},
                              {"energy", ProfileKeys::Energy.Get(profile)},
                              {"stamp", ProfileKeys::SavedTime.Get(profile)}});
  }
}

void Timer::MembershipStep() {
  ProfileStore& profile = GetProfile();
  const bool tier1 = ProfileKeys::VIP1.Get(profile) == 1;
  const bool tier2 = ProfileKeys::VIP2.Get(profile) == 1;
  if (!tier1 && !tier2) return;
  if (VIPStartTime + Difference(ProfileKeys::SavedTimeVIP, membershipStamp_) < kMembershipPeriod)
    return;
  Advance(ProfileKeys::SavedTimeVIP, membershipStamp_, kMembershipPeriod);
  if (tier1) {
    Raise(profile, ProfileKeys::Energy, 3);
    Raise(profile, ProfileKeys::Currency, MembershipRewards[0].Currency);
    Raise(profile, ProfileKeys::Gems, MembershipRewards[0].Gems);
  }
  if (tier2) {
    Raise(profile, ProfileKeys::Currency, MembershipRewards[1].Currency);
    Raise(profile, ProfileKeys::Gems, MembershipRewards[1].Gems);
  }
  if (GetTrace().Enabled()) {
    GetTrace().Emit("timer", {{"period", "membership"},
                              {"energy", ProfileKeys::Energy.Get(profile)},
                              {"currency", ProfileKeys::Currency.Get(profile)},
                              {"gems", ProfileKeys::Gems.Get(profile)},
                              {"stamp", ProfileKeys::SavedTimeVIP.Get(profile)}});
  }
}
