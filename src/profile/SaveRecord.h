#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ProfileStore.h"

/// The whole profile as one line of text, as it travels to the cloud slot: 36 fields joined by
/// "*", the first the play time; three of them are groups of six values joined by "|". Integers
/// in decimal, decimals with a "." (a "," also reads, as older records and devices with a
/// decimal comma wrote them), texts as stored.
class SaveRecord {
 public:
  static constexpr int kFieldCount = 36;
  /// Fixed by the format, not by how many guns or shot kinds the game has.
  static constexpr int kGroupSize = 6;
  /// 33 single fields and three groups of six.
  static constexpr int kValueCount = 51;

  /// A record read whole: every value under the key it goes to, in record order.
  struct Entry {
    // (A constructor, so that emplace_back builds one in place with clang 14 too.)
    Entry(const std::string* key, ProfileStore::Value value) : Key(key), Value(std::move(value)) {}
    const std::string* Key;
    ProfileStore::Value Value;
  };
  using Values = std::vector<Entry>;

  /// The record of the profile as it is; missing keys write 0, 0 or an empty text.
  static std::string Write(const ProfileStore& profile);
  /// Every value of the record, or none with `why` set: fewer than 36 fields, a group of fewer
  /// than six, or a piece that does not read. Pieces past those are ignored.
  static std::optional<Values> Read(const std::string& record, std::string& why);
  /// Whether every value of what Read gave is one the profile can hold there; else false with
  /// `why` naming the first that is not: a count below 0, a flag other than 0 or 1, a stat,
  /// boost, mode, shot kind or level out of its range, more than ten years of play, a volume
  /// outside 0 to 1, won levels or a non-empty stamp that do not read.
  static bool Check(const Values& values, std::string& why);
  /// Stores what Read gave, in record order.
  static void Store(const Values& values, ProfileStore& profile);
  /// The play time of the record's first field, if it reads.
  static std::optional<int32_t> PlayTime(const std::string& record);

  /// "." whatever the device's number format; at most seven significant digits.
  static std::string FormatDecimal(float value);
  static bool ParseDecimal(std::string_view text, float& out);
  static bool ParseInteger(std::string_view text, int32_t& out);
};
