// A sprite's size as its file declares it, read without decoding: what a hostile file claims
// must not decide how much memory measuring it takes, nor a file's size or shapes the memory or
// time drawing it takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AssetCatalog.h"
#include "Log.h"
#include "ScriptRegistry.h"
#include "SdlTextures.h"

namespace {
// Sprite limits are checked at three levels. Sizes are first read straight from bytes in memory,
// with no renderer. Then files that each break a limit are written to a temporary asset folder and
// asked for through SdlTextures, which must return no texture and log the reason a single time.
// Last, the game's own SVG files are put through the same refusal check, so that a limit set too
// low for the real art shows up here.
std::vector<char> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Signature, chunk length and chunk name take 16 bytes, the two sizes 8 and the rest 5: 29 bytes,
// with no checksum and no picture data. Sizes are stored highest byte first, so 30000 becomes 00
// 00 75 30. The lengths are spelled out because the literals contain NULs.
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
  // An inch counts as 96 pixels. A percentage says nothing about the size by itself, so the
  // viewBox decides. Negative, non-numeric and zero sizes, and 1e400, which is beyond a double,
  // must all give no size at all.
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

namespace {
// A string is written at its full length, NULs included, which the PNG header below needs.
void Write(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}
}  // namespace

TEST(SdlTexturesTest, ASpriteFileTooLargeOrWithTooManyShapesIsNamedAndNotDrawn) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(::testing::TempDir()) / "sdl-textures-limits";
  fs::remove_all(root);
  Write(root / "scenes" / "build.json", R"({"scenes": ["a.json"]})");
  Write(root / "layers.json", R"({"layers": ["Default"]})");
  const std::string square = R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8">)";
  Write(root / "sprites" / "plain.svg", square + R"(<rect width="8" height="8"/></svg>)");
  // Without its comment this is the same picture as plain.svg, so only the 1536 KiB of spaces can
  // cause the refusal.
  Write(root / "sprites" / "padded.svg", square + "<!--" + std::string(1536 << 10, ' ') +
                                             R"(--><rect width="8" height="8"/></svg>)");
  std::string shapes;
  for (int i = 0; i < 20000; ++i) shapes += R"(<rect width="8" height="8"/>)";
  Write(root / "sprites" / "busy.svg", square + shapes + "</svg>");
  // Curves the rasterising of which takes seconds: in one path, and over many.
  std::string curves;
  // Each round adds six numbers, 18000 in all. "M0 0" adds two and the stroke colour one, which
  // gives the 18003 expected below. That breaks the limit for one element, while the whole file
  // stays under the 20000 for a file.
  for (int i = 0; i < 3000; ++i) curves += "C0 10 10 -10 10 10 ";
  Write(root / "sprites" / "long.svg",
        square + R"(<path stroke="#000" d="M0 0)" + curves + R"("/></svg>)");
  std::string paths;
  // 2000 characters hold 105 whole curves of 19 characters and two more numbers, so a path has 632
  // + 2 = 634, far below the limit for one element. Forty paths make 25360, and the svg tag adds
  // four: the 3 and 2000 in its namespace and its two sizes. Only the total of 25364 is too much.
  for (int i = 0; i < 40; ++i) paths += R"(<path d="M0 0)" + curves.substr(0, 2000) + R"("/>)";
  Write(root / "sprites" / "paths.svg", square + paths + "</svg>");
  Write(root / "sprites" / "huge.png", std::string(PngHeader(8, 8).data(), 29));
  // The header declares just 8 by 8 pixels, so it is the length of the file, 65 MiB or 66560 KiB,
  // that is refused.
  fs::resize_file(root / "sprites" / "huge.png", 65u << 20);
  const ScriptRegistry registry;
  AssetCatalog assets(root, registry);
  SurfaceHandle target(SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888));
  ASSERT_TRUE(target);
  RendererHandle renderer(SDL_CreateSoftwareRenderer(target.get()));
  ASSERT_TRUE(renderer);
  Log log;
  log.SetEcho(false);
  log.SetCapture(true);
  SdlTextures textures(renderer.get(), assets, log);
  // A small sprite from the same folder must load, or the missing textures below would prove
  // nothing about the limits.
  EXPECT_NE(textures.Get("plain", 32, 32), nullptr);
  struct Case {
    const char* Name;
    std::string Line;
  };
  for (const Case& c :
       {Case{"padded",
             "sprite padded: 1536 KiB, more than a sprite file may be (1024 KiB); it is "
             "drawn as its colour"},
        Case{"busy", "sprite busy: 20002 elements, more than an SVG sprite may have (10000)"},
        Case{"long",
             "sprite long: 18003 numbers in one element, more than an SVG sprite may have (8000)"},
        Case{"paths", "sprite paths: 25364 numbers, more than an SVG sprite may have (20000)"},
        Case{"huge", "sprite huge: 66560 KiB, more than a sprite file may be (65536 KiB)"}}) {
    EXPECT_EQ(textures.Get(c.Name, 32, 32), nullptr) << c.Name;
    EXPECT_TRUE(std::any_of(log.Captured().begin(), log.Captured().end(), [&](const Log::Line& l) {
      return l.Text.find(c.Line) != std::string::npos;
    })) << c.Name;
    // Named once: the next frame asks again and hears nothing new.
    const size_t lines = log.Captured().size();
    EXPECT_EQ(textures.Get(c.Name, 32, 32), nullptr);
    EXPECT_EQ(log.Captured().size(), lines) << c.Name;
  }
}

TEST(SdlTexturesTest, TheGamesOwnSvgsAreWithinTheBoundsOfWhatASpriteMayHold) {
  namespace fs = std::filesystem;
  int svgs = 0;
  for (const auto& e : fs::recursive_directory_iterator(ROADGUNNER_BUILD_ASSETS)) {
    if (e.path().extension() != ".svg") continue;
    ++svgs;
    std::ifstream in(e.path(), std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    EXPECT_LE(bytes.size(), SdlTextures::kMaxSvgBytes) << e.path();
    // An empty text means that the file is accepted.
    EXPECT_EQ(SdlTextures::SvgRefusal(bytes), "") << e.path();
  }
  // Without this, a wrong or empty asset folder would pass, as the loop would have nothing to
  // check.
  EXPECT_GT(svgs, 50);
}
