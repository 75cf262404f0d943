#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Store.h"

/// Leaderboard periods by UTC: days from midnight, weeks from Monday midnight.
class Periods {
 public:
  /// The start (ms since the epoch) of the period of `span` that holds `nowMs`; 0 for all time.
  static int64_t StartOf(Span span, int64_t nowMs);
  static std::optional<Span> SpanNamed(std::string_view name);
  static const char* NameOf(Span span);
  /// RFC 3339 UTC with milliseconds: "2027-01-04T00:00:00.000Z".
  static std::string Iso(int64_t ms);
};
