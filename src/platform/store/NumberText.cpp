#include "NumberText.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

// libstdc++ has floating-point to_chars/from_chars; libc++ before 14 has neither.
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
#define ROADGUNNER_FLOAT_CHARCONV 1
#endif

namespace {

template <class T>
bool LibraryParse(std::string_view text, T& out) {
#ifdef ROADGUNNER_FLOAT_CHARCONV
  if (text.empty()) return false;
  T value{};
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end) return false;
  out = value;
  return true;
#else
  return NumberText::PortableParse(text, out);
#endif
}

// What from_chars reads: an optional "-", then digits with an optional point and exponent, or
// "inf"/"infinity"/"nan"; strtod takes more (spaces, "+", hexadecimal), so those are refused
// first.
bool PlainDecimal(std::string_view text) {
  if (text.empty()) return false;
  std::string_view rest = text[0] == '-' ? text.substr(1) : text;
  if (rest.empty()) return false;
  const char c = rest[0];
  if (c == '.' || (c >= '0' && c <= '9')) {
    return !(rest.size() > 1 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X'));
  }
  return c == 'i' || c == 'I' || c == 'n' || c == 'N';
}

template <class T, class Strto>
bool StrtoParse(std::string_view text, T& out, Strto strto) {
  if (!PlainDecimal(text)) return false;
  const std::string copy(text);
  errno = 0;
  char* end = nullptr;
  const T value = strto(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size()) return false;
  // Out of range; an underflow to a subnormal still reads, as from_chars reads it.
  if (errno == ERANGE && (value == 0 || std::isinf(value))) return false;
  out = value;
  return true;
}

}  // namespace

std::string NumberText::Shortest(double v) {
#ifdef ROADGUNNER_FLOAT_CHARCONV
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return ec == std::errc() ? std::string(buffer, end) : std::string("0");
#else
  return PortableShortest(v);
#endif
}

std::string NumberText::General(double v, int precision) {
  char buffer[64];
  const int n = std::snprintf(buffer, sizeof buffer, "%.*g", precision, v);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string("0");
}

bool NumberText::Parse(std::string_view text, double& out) { return LibraryParse(text, out); }
bool NumberText::Parse(std::string_view text, float& out) { return LibraryParse(text, out); }

bool NumberText::PortableParse(std::string_view text, double& out) {
  return StrtoParse(text, out, [](const char* s, char** e) { return std::strtod(s, e); });
}
bool NumberText::PortableParse(std::string_view text, float& out) {
  return StrtoParse(text, out, [](const char* s, char** e) { return std::strtof(s, e); });
}

std::string NumberText::PortableShortest(double v) {
  if (std::isnan(v)) return std::signbit(v) ? "-nan" : "nan";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  const std::string sign = std::signbit(v) ? "-" : "";
  if (v == 0) return sign + "0";
  // The fewest significant digits that read back as v, from "%.*e" (correctly rounded).
  char buffer[400];  // room for the whole digits of the largest double
  int digits = 1;
  for (; digits < 17; ++digits) {
    std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, std::fabs(v));
    if (std::strtod(buffer, nullptr) == std::fabs(v)) break;
  }
  std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, std::fabs(v));
  const std::string scientific(buffer);
  const size_t e = scientific.find('e');
  std::string mantissa;
  for (char c : scientific.substr(0, e))
    if (c != '.') mantissa += c;
  const int exponent = std::atoi(scientific.c_str() + e + 1);

  std::string sci = mantissa.substr(0, 1);
  if (mantissa.size() > 1) sci.append(".").append(mantissa, 1);
  const int absExponent = exponent < 0 ? -exponent : exponent;
  sci += exponent < 0 ? "e-" : "e+";
  if (absExponent < 10) sci += "0";
  sci += std::to_string(absExponent);

  std::string fixed;
  const int count = static_cast<int>(mantissa.size());
  if (exponent >= count - 1) {
    // A whole number shows its exact digits, not the shortest ones padded with zeros.
    std::snprintf(buffer, sizeof buffer, "%.0f", std::fabs(v));
    fixed = buffer;
  } else if (exponent >= 0) {
    fixed = mantissa.substr(0, static_cast<size_t>(exponent) + 1) + "." +
            mantissa.substr(static_cast<size_t>(exponent) + 1);
  } else {
    fixed = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + mantissa;
  }
  return sign + (sci.size() < fixed.size() ? sci : fixed);
}
