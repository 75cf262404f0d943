#pragma once

#include <string>
#include <variant>
#include <vector>

/// The profile's key names and their first-run defaults, in the order the preloader writes them.
struct ProfileKeys {
  using KeyValue = std::variant<int, float, std::string>;
  struct Default {
    std::string Key;
    KeyValue Value;
  };

  /// "Gun" + g, "Projectile" + k and the like: a prefix and the index's decimal digits.
  static std::string Indexed(const std::string& prefix, int index) {
    return prefix + std::to_string(index);
  }
  /// 31 flags of "0" joined by "|".
  static std::string EmptyUnlockedLevels();
  /// Every key that has a first-run default, in writing order.
  static const std::vector<Default>& FirstRunDefaults();
};
