#pragma once

#include <array>
#include <string>

#include "DateTime.h"
#include "ScriptClass.h"
#include "TimeSpan.h"
#include "profile/ProfileKeys.h"

/// Refills energy every 8 hours up to the limit the membership tiers allow, and pays the
/// members' daily reward. Both clocks are stamps in the profile, so they run on while the game
/// is closed; what is owed is paid one period a frame. One object for the whole run, created in
/// the first scene and kept across scene changes.
class Timer : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<Timer>&) {}

  /// What a membership tier pays each day; a player who holds both gets both.
  struct Reward {
    int Currency;
    int Gems;
  };
  static constexpr std::array<Reward, 2> MembershipRewards{{{1000, 10}, {6500, 65}}};

  void OnStarted() override;
  void OnFrame() override;

 private:
  /// A stamp's text and the time it reads as: a frame parses a stamp only when it changed.
  struct Stamp {
    std::string Text;
    DateTime Value;
    bool Parsed = false;
    bool Valid = false;
  };
  /// The stamp under `key`, through its `cache`.
  const Stamp& Read(const StringKey& key, Stamp& cache);
  /// Now minus the stamp under `pp`; negative for a stamp in the future. A stamp that does not
  /// read is set to now first (with a log line), so the clock goes on from here.
  TimeSpan Difference(const StringKey& pp, Stamp& cache);
  /// Moves the stamp under `key` forward by exactly one period.
  void Advance(const StringKey& key, Stamp& cache, TimeSpan period);
  void EnergyStep();
  void MembershipStep();

  const TimeSpan MaxTime = TimeSpan::FromHours(8);
  const TimeSpan VIPStartTime{};
  Stamp energyStamp_;
  Stamp membershipStamp_;
};
