// A sprite's size as its file declares it, read without decoding: what a hostile file claims
// must not decide how much memory measuring it takes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SdlTextures.h"

namespace {
std::vector<char> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<char> PngHeader(uint32_t w, uint32_t h) {
  std::string s("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (uint32_t v : {w, h})
    for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>(v >> shift & 0xff);
  return Bytes(s + std::string("\x08\x06\0\0\0", 5));
}
}  // namespace

TEST(SdlTexturesTest, TheDeclaredSizeComesFromTheFileWithoutDecodingIt) {
  using Size = std::optional<std::pair<double, double>>;
  struct Case {
    const char* Name;
    std::vector<char> File;
    bool Svg;
    Size Expected;
  };
  const Case cases[] = {
      {"pixels", Bytes(R"(<svg xmlns="x" width="30000" height="15000"><rect/></svg>)"), true,
       Size{{30000, 15000}}},
      {"units", Bytes(R"(<?xml?><svg width='1in' height = "48px" viewBox="0 0 1 1">)"), true,
       Size{{96, 48}}},
      {"the viewBox when a size is relative",
       Bytes(R"(<svg width="100%" height="100%" viewBox="0,0 10 20">)"), true, Size{{10, 20}}},
      {"a stroke width is not the width", Bytes(R"(<svg stroke-width="5" viewBox="0 0 40 10">)"),
       true, Size{{40, 10}}},
      {"nothing readable", Bytes(R"(<svg width="-3" height="nan" viewBox="0 0 0 5">)"), true,
       std::nullopt},
      {"hostile numbers", Bytes(R"(<svg width="1e400" height="2">)"), true, std::nullopt},
      {"not an SVG", Bytes("hello"), true, std::nullopt},
      {"a PNG header", PngHeader(30000, 30000), false, Size{{30000, 30000}}},
      {"a PNG of no size", PngHeader(0, 10), false, std::nullopt},
      {"a cut PNG", Bytes("\x89PNG"), false, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SdlTextures::DeclaredSize(c.File, c.Svg), c.Expected) << c.Name;
}
