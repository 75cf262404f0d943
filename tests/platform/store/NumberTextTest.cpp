#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "NumberText.h"

namespace {

// The expected texts are written out, so they hold on every build, the browser's included.
TEST(NumberTextTest, ShortestTextOfKnownValues) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {540.0, "540"},
      {0.1, "0.1"},
      {-2.5, "-2.5"},
      {1e30, "1e+30"},
      {1e-7, "1e-07"},
      {123456.0, "123456"},
      {0.75, "0.75"},
      {100.0, "100"},
      {1e21, "1e+21"},
      {0.001, "0.001"},
      {1234.5678, "1234.5678"},
      {0.0, "0"},
      {-0.0, "-0"},
      {1.0 / 3.0, "0.3333333333333333"},
      {static_cast<double>(0.1f), "0.10000000149011612"},
      {std::numeric_limits<double>::infinity(), "inf"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NumberText::Shortest(c.value), c.text) << c.text;
    EXPECT_EQ(NumberText::PortableShortest(c.value), c.text) << c.text;
  }
}

// The browser build takes the portable form: over many values it must give the library's text,
// digit for digit, and that text must read back exactly.
TEST(NumberTextTest, PortableShortestMatchesTheLibrary) {
  std::mt19937_64 random(7);
  std::uniform_int_distribution<int> exponent(-40, 40);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  [[maybe_unused]] int compared = 0;
  for (int i = 0; i < 20000; ++i) {
    double v = mantissa(random) * std::pow(10.0, exponent(random));
    if (i % 3 == 0) v = static_cast<double>(static_cast<float>(v));  // floats widened, as kept
    if (i % 5 == 0) v = std::round(v * 100.0) / 100.0;               // hundredths, as typed
    if (i % 2 == 0) v = -v;
    const std::string portable = NumberText::PortableShortest(v);
    double back = 0.0;
    ASSERT_TRUE(NumberText::PortableParse(portable, back)) << portable;
    ASSERT_EQ(back, v) << portable;
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    ASSERT_EQ(ec, std::errc());
    ASSERT_EQ(portable, std::string(buffer, end));
    ++compared;
#endif
  }
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
  EXPECT_EQ(compared, 20000);
#endif
}

TEST(NumberTextTest, GeneralKeepsThePrecisionAsked) {
  EXPECT_EQ(NumberText::General(0.75f, 7), "0.75");
  EXPECT_EQ(NumberText::General(0.1f, 7), "0.1");
  EXPECT_EQ(NumberText::General(1234567.0f, 7), "1234567");
  EXPECT_EQ(NumberText::General(12345678.0f, 7), "1.234568e+07");
  EXPECT_EQ(NumberText::General(-0.0001234f, 3), "-0.000123");
}

// Both parsers, the library's where there is one and the portable one, take exactly the same
// texts: the portable one must refuse what strtod would take beyond from_chars.
TEST(NumberTextTest, ParseTakesTheWholeTextOrNothing) {
  const struct {
    const char* text;
    bool reads;
    double value;
  } cases[] = {
      {"540", true, 540.0}, {"-2.5", true, -2.5}, {"0.75", true, 0.75}, {"1e3", true, 1000.0},
      {".5", true, 0.5},    {"7.", true, 7.0},    {"1E-2", true, 0.01}, {"", false, 0},
      {" 1", false, 0},     {"1 ", false, 0},     {"+1", false, 0},     {"0x10", false, 0},
      {"1,5", false, 0},    {"abc", false, 0},    {"-", false, 0},      {"1e", false, 0},
      {"1e999", false, 0},  {"--1", false, 0},
  };
  for (const auto& c : cases) {
    for (bool portable : {false, true}) {
      double d = -99.0;
      const bool read =
          portable ? NumberText::PortableParse(c.text, d) : NumberText::Parse(c.text, d);
      EXPECT_EQ(read, c.reads) << '"' << c.text << "\" portable " << portable;
      EXPECT_EQ(d, c.reads ? c.value : -99.0) << '"' << c.text << "\" portable " << portable;
    }
  }
  // A float reads its own nearest value: through a double this text lands on the midpoint
  // between two floats and rounds down.
  for (bool portable : {false, true}) {
    float f = 0.0f;
    const char* justAboveHalf = "1.000000059604644775390626";
    ASSERT_TRUE(portable ? NumberText::PortableParse(justAboveHalf, f)
                         : NumberText::Parse(justAboveHalf, f));
    EXPECT_EQ(f, std::nextafter(1.0f, 2.0f)) << "portable " << portable;
    EXPECT_FALSE(portable ? NumberText::PortableParse("1e39", f) : NumberText::Parse("1e39", f));
  }
  double nan = 0.0;
  ASSERT_TRUE(NumberText::PortableParse("nan", nan));
  EXPECT_TRUE(std::isnan(nan));
}

}  // namespace
