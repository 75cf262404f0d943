#include "profile/UnlockedLevels.h"

#include <stdexcept>

UnlockedLevels::Flags UnlockedLevels::Parse(const std::string& text) {
  Flags flags{};
  size_t at = 0;
  for (size_t i = 0; i < Count; ++i) {
    const size_t bar = text.find('|', at);
    const std::string field =
        text.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
    try {
      flags[i] = std::stoi(field);
    } catch (const std::exception&) {
      flags[i] = 0;
    }
    if (bar == std::string::npos) break;
    at = bar + 1;
  }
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
