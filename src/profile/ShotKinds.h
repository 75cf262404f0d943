#pragma once

#include <array>
#include <string>
#include <string_view>

/// The player's shot kinds, one row each, indexed by weapon number: the number the profile
/// stores for each gun ("ProjectileForGun" + gun), the car picks a template by, a hit passes to
/// its target and the armory shows and sells. Everything else that differs by kind lives in the
/// kind's own class.
struct ShotKinds {
  /// A kind whose unlock flag does not travel in the save record.
  static constexpr int kNoSlot = -1;

  struct Kind {
    /// The behaviour class its template carries.
    std::string_view Class;
    /// What the armory calls it; its unlock question is "Unlock " + Name + "?".
    std::string_view Name;
    /// Its entry of PlayerCar's Projectile list, at its number.
    std::string_view Template;
    /// The armory's picture of it (Menu's ProjectileSprites, at its number).
    std::string_view Picture;
    /// Gems to unlock it in the armory; kinds are unlocked in number order.
    int Price;
    /// Its unlock flag's place in the save record's group of "Projectile" flags. The record's
    /// format is fixed at six, so a kind beyond them takes none and stays on the device.
    int RecordSlot;
    /// Unlocked on a first run.
    bool Owned;
    /// What it does, in one line under its name in the armory and the choice pop-up.
    std::string_view Does;
  };

  // tools/make_menu.py reads these rows (name, picture, price, what it does): one row a line, in
  // this form.
  // clang-format off
  static constexpr std::array<Kind, 6> All{{
      {"ProjectileNormal", "Normal", "shot_player0", "shot_player0", 0, 0, true, "Hits hardest, gone at the first target"},
      {"ProjectilePenetrating", "Penetrator", "shot_player1", "shot_player1", 25, 1, false, "Flies through every target"},
      {"ProjectileSplitting", "Splitter", "shot_player2", "shot_player2", 50, 2, false, "Splits in two after half a second"},
      {"ProjectileSticky", "Sticky Icky", "shot_player3", "shot_player3", 100, 3, false, "Sticks on: the target hurts itself"},
      {"ProjectileGrowing", "Grower", "shot_player4", "shot_player4", 250, 4, false, "Grows bigger as it flies"},
      {"ProjectileHoming", "Seeker", "shot_player5", "shot_player5", 500, 5, false, "Steers to the closest enemy"},
  }};
  // clang-format on
  static constexpr int Count = static_cast<int>(All.size());

  /// The row of weapon number `number`; none outside the table.
  static constexpr const Kind* Find(int number) {
    return number >= 0 && number < Count ? &All[static_cast<size_t>(number)] : nullptr;
  }

  /// The weapon number of the kind whose class is `behaviour`; a name not in the table does
  /// not compile.
  static consteval int NumberOf(std::string_view behaviour) {
    for (int k = 0; k < Count; ++k)
      if (All[static_cast<size_t>(k)].Class == behaviour) return k;
    throw "not a player shot class";
  }

  /// The kind whose unlock flag has place `slot` in the save record's group; kNoSlot if none.
  static constexpr int KindInSlot(int slot) {
    for (int k = 0; k < Count; ++k)
      if (All[static_cast<size_t>(k)].RecordSlot == slot) return k;
    return kNoSlot;
  }

  /// The armory's unlock question of kind `number`.
  static std::string Question(int number) {
    const Kind* k = Find(number);
    return k ? "Unlock " + std::string(k->Name) + "?" : std::string();
  }
};
