/*
 * Converts the level flags between their text and a fixed array of integers, noting damage while
 * reading instead of failing.
 */
#include "profile/UnlockedLevels.h"

#include <cctype>
#include <stdexcept>

UnlockedLevels::Flags UnlockedLevels::Parse(const std::string& text, bool* damaged) {
  Flags flags{};
  bool bad = false;
  size_t at = 0;
  for (size_t i = 0; i < Count; ++i) {
    const size_t bar = text.find('|', at);
    const std::string field =
        text.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
    try {
      size_t used = 0;
      flags[i] = std::stoi(field, &used);
      // stoi skips leading blanks and stops at the first odd character, so both are tested here:
      // "1x" uses 1 of 2 characters. An empty field has already thrown, so field[0] exists.
      if (used != field.size() || std::isspace(static_cast<unsigned char>(field[0]))) bad = true;
    } catch (const std::exception&) {
      flags[i] = 0;
      bad = true;
    }
    if (bar == std::string::npos) {
      if (i + 1 < Count) bad = true;  // fields the text lacks
      break;
    }
    at = bar + 1;
  }
  if (damaged) *damaged = bad;
  return flags;
}

std::string UnlockedLevels::Format(const Flags& flags) {
  std::string text;
  for (size_t i = 0; i < Count; ++i) {
    if (i > 0) text += "|";
    text += std::to_string(flags[i]);
  }
  return text;
}
