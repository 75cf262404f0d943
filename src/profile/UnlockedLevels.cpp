/*
 * Turns the saved text of won-level flags into a fixed array and back, and answers from such an
 * array which levels may be started. Parse never fails: a field it cannot read becomes 0 and is
 * reported only through `damaged`. Index is the one mapping from mode and level to element, and
 * both open checks go through it.
 */
#include "profile/UnlockedLevels.h"

#include <charconv>
#include <string_view>

#include "profile/GameModes.h"

namespace {
bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// An integer with blanks around it allowed, as a lenient reader of the text takes it.
bool ReadField(std::string_view field, int& value, bool& exact) {
  const size_t size = field.size();
  while (!field.empty() && Blank(field.front())) field.remove_prefix(1);
  while (!field.empty() && Blank(field.back())) field.remove_suffix(1);
  // Only blanks make a field inexact. The plus is dropped after this, since from_chars takes none,
  // so "+1" still counts as exact.
  exact = field.size() == size;
  if (!field.empty() && field.front() == '+') field.remove_prefix(1);
  const char* end = field.data() + field.size();
  auto [ptr, ec] = std::from_chars(field.data(), end, value);
  // Digits followed by anything else are refused: "1x" stops before the x, so ptr falls short of
  // end.
  return !field.empty() && ec == std::errc() && ptr == end;
}
}  // namespace

UnlockedLevels::Flags UnlockedLevels::Parse(const std::string& text, bool* damaged) {
  Flags flags{};
  bool bad = false;
  std::string_view rest = text;
  for (size_t i = 0; i < Count; ++i) {
    const size_t bar = rest.find('|');
    int value = 0;
    bool exact = true;
    if (ReadField(rest.substr(0, bar), value, exact)) {
      flags[i] = value;
      bad |= !exact;
    } else {
      bad = true;
    }
    if (bar == std::string_view::npos) {
      if (i + 1 < Count) bad = true;  // fields the text lacks
      break;
    }
    rest.remove_prefix(bar + 1);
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

int UnlockedLevels::Index(int mode, int level) {
  if (mode < GameModes::Easy || mode > GameModes::Hard || level < 1 ||
      level > GameModes::LevelsPerMode)
    return -1;
  return mode * GameModes::LevelsPerMode + level - 1;
}

bool UnlockedLevels::IsOpen(std::span<const int> won, int mode, int level) {
  if (mode == GameModes::Easy && level == 1) return true;
  const int index = Index(mode, level);
  if (index < 0) return false;
  // Easy's level 1 has returned already, so index is at least 1 and this cannot wrap. Mode 1,
  // level 1 is element 10 and looks at element 9, level 10 of mode 0.
  const auto before = static_cast<size_t>(index - 1);
  return before < won.size() && won[before] == 1;
}

bool UnlockedLevels::IsExtremeOpen(std::span<const int> won) {
  const auto hard10 = static_cast<size_t>(Index(GameModes::Hard, GameModes::LevelsPerMode));
  return hard10 < won.size() && won[hard10] == 1;
}
