// The daily draw of the three special levels, run each time the level select is built.
#include "Clock.h"
#include "Log.h"
#include "ProfileStore.h"
#include "Random.h"
#include "Trace.h"
#include "menu/Menu.h"

void Menu::Set24HourTimerStartTime() {
  GetProfile().SetString("24HourTimerStartTime", GetClock().Now().ToBinaryText());
}

TimeSpan Menu::Check24HourTimerRemaining() {
  DateTime start;
  if (!DateTime::TryParseBinaryText(GetProfile().GetString("24HourTimerStartTime"), start)) {
    // Unreadable: count the period from now rather than never drawing again.
    GetLog().Error("CW: Menu: \"24HourTimerStartTime\" is damaged; the daily period starts now");
    Set24HourTimerStartTime();
    return TimeSpan{};
  }
  return GetClock().Now() - start;
}

void Menu::SetSpecialLevels() {
  ProfileStore& profile = GetProfile();
  if (!profile.HasKey("24HourTimerStartTime")) Set24HourTimerStartTime();
  const TimeSpan r = Set24HourTimerMaxTime - Check24HourTimerRemaining();
  // Only the hours, minutes and seconds of what is left count: whole days and fractions drop.
  TimeSpan t = TimeSpan::FromHours(r.Hours()) + TimeSpan::FromMinutes(r.Minutes()) +
               TimeSpan::FromSeconds(r.Seconds());
  if (t <= TimeSpan{}) t = TimeSpan{};
  const bool over = t == TimeSpan{};

  bool changed = false;
  auto draw = [&](const char* key) {
    if (!profile.HasKey(key) || over) {
      profile.SetInt(key, GetRandom().Range(0, 9));
      profile.SetInt(std::string(key) + "Complete", 0);
      return true;
    }
    return false;
  };
  changed |= draw("SpecialLevelEasy");
  changed |= draw("SpecialLevelMedium");
  if (draw("SpecialLevelHard")) {
    Set24HourTimerStartTime();
    changed = true;
  } else if (changed) {
    Set24HourTimerStartTime();
  }
  if (changed && GetTrace().Enabled()) {
    GetTrace().Emit("special_levels", {{"easy", profile.GetInt("SpecialLevelEasy")},
                                       {"medium", profile.GetInt("SpecialLevelMedium")},
                                       {"hard", profile.GetInt("SpecialLevelHard")},
                                       {"stamp", profile.GetString("24HourTimerStartTime")}});
  }
}
