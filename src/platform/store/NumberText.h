#pragma once

#include <string>
#include <string_view>

/// Decimal text of floating-point numbers, the same on every build: where the standard library
/// lacks floating-point to_chars/from_chars (the browser's), a portable form gives the same text.
class NumberText {
 public:
  /// The shortest text that reads back as `v` ("540", "0.1", "1e+30"), fixed or scientific,
  /// whichever is shorter, fixed on a tie.
  static std::string Shortest(double v);
  /// `v` to `precision` significant digits, trailing zeros dropped ("%.*g").
  static std::string General(double v, int precision);
  /// The whole of `text` as a number: no spaces, no "+", no hexadecimal; false leaves `out`.
  static bool Parse(std::string_view text, double& out);
  static bool Parse(std::string_view text, float& out);

  /// The portable forms, used where the library has none; public so that tests hold them
  /// against the library's.
  static std::string PortableShortest(double v);
  static bool PortableParse(std::string_view text, double& out);
  static bool PortableParse(std::string_view text, float& out);
};
