/*
 * Compares two time stamps in the profile with the clock on each frame and pays out when a full
 * period has passed. OnStarted sets missing stamps; OnFrame then runs the energy step and the
 * membership step. Both measure through Difference and move their stamp with Advance before
 * paying, so a long absence is worked off over several frames.
 */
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

namespace {
const TimeSpan kMembershipPeriod = TimeSpan::FromHours(24);
constexpr int kTier1EnergyLimit = 6;
constexpr int kFreeEnergyLimit = 3;

// Adds in 64 bits and caps the result: 2147483000 plus 1000 is stored as 2147483647 instead of
// overflowing.
void Raise(ProfileStore& profile, const std::string& key, int amount) {
  const int64_t sum = static_cast<int64_t>(profile.GetInt(key)) + amount;
  profile.SetInt(key, static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX)));
}
}  // namespace

void Timer::OnStarted() {
  GetScenes().KeepAcrossScenes(Object());
  ProfileStore& profile = GetProfile();
  const std::string now = GetClock().Now().ToBinaryText();
  // Stamps from an earlier run are kept, since they hold the time that passed while the game was
  // closed.
  if (!profile.HasKey("SavedTime")) profile.SetString("SavedTime", now);
  if (!profile.HasKey("SavedTimeVIP")) profile.SetString("SavedTimeVIP", now);
}

void Timer::OnFrame() {
  EnergyStep();
  MembershipStep();
}

TimeSpan Timer::Difference(const std::string& pp) {
  const DateTime now = GetClock().Now();
  DateTime stamp;
  if (!DateTime::TryParseBinaryText(GetProfile().GetString(pp), stamp)) {
    // Left as it is, a broken stamp would stop this clock for good.
    GetLog().Error("CW: Timer: \"" + pp + "\" held \"" + GetProfile().GetString(pp) +
                   "\", not a time; it starts again from now");
    GetProfile().SetString(pp, now.ToBinaryText());
    return {};
  }
  return now - stamp;
}

// Moves on from the old stamp, not from now, so the remainder counts: a stamp of 00:00 seen at
// 09:00 becomes 08:00, with one hour already run.
void Timer::Advance(const std::string& key, TimeSpan period) {
  DateTime stamp;
  if (DateTime::TryParseBinaryText(GetProfile().GetString(key), stamp))
    GetProfile().SetString(key, (stamp + period).ToBinaryText());
}

void Timer::EnergyStep() {
  // Exactly 8 hours is enough. After 20 hours the differences seen are 20, 12 and 4, so two
  // periods are worked off.
  if ((MaxTime - Difference("SavedTime")).Ticks > 0) return;
  Advance("SavedTime", MaxTime);
  ProfileStore& profile = GetProfile();
  const bool tier1 = profile.GetInt("VIP1") == 1;
  // With the second tier alone both flags are false: no energy is added, though the stamp has
  // moved.
  const bool noTier = profile.GetInt("VIP1") == 0 && profile.GetInt("VIP2") == 0;
  const int energy = profile.GetInt("Energy");
  // A period at the limit pays nothing: time spent there is not banked.
  if ((tier1 && energy < kTier1EnergyLimit) || (noTier && energy < kFreeEnergyLimit))
    profile.SetInt("Energy", energy + 1);
  if (GetTrace().Enabled()) {
    GetTrace().Emit("timer", {{"period", "energy"},
                              {"energy", profile.GetInt("Energy")},
                              {"stamp", profile.GetString("SavedTime")}});
  }
}

void Timer::MembershipStep() {
  ProfileStore& profile = GetProfile();
  const bool tier1 = profile.GetInt("VIP1") == 1;
  const bool tier2 = profile.GetInt("VIP2") == 1;
  if (!tier1 && !tier2) return;
  if (VIPStartTime + Difference("SavedTimeVIP") < kMembershipPeriod) return;
  Advance("SavedTimeVIP", kMembershipPeriod);
  if (tier1) {
    Raise(profile, "Energy", 3);
    Raise(profile, "Currency", 1000);
    Raise(profile, "Gems", 10);
  }
  // The tiers add up: with both, a period pays 3 energy, 7500 currency and 75 gems.
  if (tier2) {
    Raise(profile, "Currency", 6500);
    Raise(profile, "Gems", 65);
  }
  if (GetTrace().Enabled()) {
    GetTrace().Emit("timer", {{"period", "membership"},
                              {"energy", profile.GetInt("Energy")},
                              {"currency", profile.GetInt("Currency")},
                              {"gems", profile.GetInt("Gems")},
                              {"stamp", profile.GetString("SavedTimeVIP")}});
  }
}
