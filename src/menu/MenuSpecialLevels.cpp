// The daily draw of the three special levels, run each time the level select is built.
#include "Clock.h"
#include "Log.h"
#include "ProfileStore.h"
#include "Random.h"
#include "Trace.h"
#include "menu/Menu.h"
#include "profile/ProfileKeys.h"

void Menu::Set24HourTimerStartTime() {
  ProfileKeys::TwentyFourHourTimerStartTime.Set(GetProfile(), GetClock().Now().ToBinaryText());
}

TimeSpan Menu::Check24HourTimerRemaining() {
  DateTime start;
  if (!DateTime::TryParseBinaryText(ProfileKeys::TwentyFourHourTimerStartTime.Get(GetProfile()),
                                    start)) {
    // Unreadable: count the period from now rather than never drawing again.
    GetLog().Error("CW: Menu: \"24HourTimerStartTime\" is damaged; the daily period starts now");
    Set24HourTimerStartTime();
    return TimeSpan{};
  }
  return GetClock().Now() - start;
}

void Menu::SetSpecialLevels() {
  ProfileStore& profile = GetProfile();
  if (!profile.HasKey(ProfileKeys::TwentyFourHourTimerStartTime.Name)) Set24HourTimerStartTime();
  const TimeSpan r = Set24HourTimerMaxTime - Check24HourTimerRemaining();
  // Only the hours, minutes and seconds of what is left count: whole days and fractions drop.
  TimeSpan t = TimeSpan::FromHours(r.Hours()) + TimeSpan::FromMinutes(r.Minutes()) +
               TimeSpan::FromSeconds(r.Seconds());
  if (t <= TimeSpan{}) t = TimeSpan{};
  const bool over = t == TimeSpan{};

  bool changed = false;
  auto draw = [&](int mode) {
    const IntKey& key = ProfileKeys::SpecialLevelOfMode[mode];
    if (!profile.HasKey(key.Name) || over) {
      key.Set(profile, GetRandom().Range(0, 9));
      ProfileKeys::SpecialLevelCompleteOfMode[mode].Set(profile, 0);
      return true;
    }
    return false;
  };
  changed |= draw(0);
  changed |= draw(1);
  if (draw(2)) {
    Set24HourTimerStartTime();
    changed = true;
  } else if (changed) {
    Set24HourTimerStartTime();
  }
  if (changed && GetTrace().Enabled()) {
    GetTrace().Emit("special_levels",
                    {{"easy", ProfileKeys::SpecialLevelEasy.Get(profile)},
                     {"medium", ProfileKeys::SpecialLevelMedium.Get(profile)},
                     {"hard", ProfileKeys::SpecialLevelHard.Get(profile)},
                     {"stamp", ProfileKeys::TwentyFourHourTimerStartTime.Get(profile)}});
  }
}
