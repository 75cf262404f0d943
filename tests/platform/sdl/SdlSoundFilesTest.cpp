// Sound and font files the SDL libraries would choke on: each is named once in the log, and the
// game goes on without it (a silent sound, the game's own font).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "AudioSource.h"
#include "Log.h"
#include "SdlAudio.h"
#include "SdlFonts.h"
#include "TestEngine.h"

namespace fs = std::filesystem;

namespace {

// Each test builds its files in a temporary folder, hands them to the audio or font code, and
// reads the outcome from the captured log. A good file goes alongside or underneath the bad ones:
// an ordinary click that must log nothing, or the installed font that must still draw text. The
// folder is emptied first, so that nothing from an earlier run is picked up.
fs::path Folder(const std::string& name) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("sdl-sound-files-" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Binary mode keeps the bytes as given, which the WAV header and the damaged font rely on.
void Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// Lowest byte first, as WAV files store their numbers: 8000 is 0x1f40, so four bytes of it are 40
// 1f 00 00.
std::string Little(uint32_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s += static_cast<char>(v >> (8 * i) & 0xff);
  return s;
}

bool Logged(const Log& log, const std::string& part) {
  for (const auto& line : log.Captured())
    if (line.Text.find(part) != std::string::npos) return true;
  return false;
}

}  // namespace

TEST(SdlSoundFilesTest, ASoundThatWouldTakeGigabytesMixedStaysSilentAndIsNamed) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const fs::path root = Folder("long");
  Write(root / "scenes" / "build.json", R"({"scenes": ["a.json"]})");
  Write(root / "layers.json", R"({"layers": ["Default"]})");
  fs::create_directories(root / "sounds");
  fs::copy_file(fs::path(ROADGUNNER_BUILD_ASSETS) / "sounds" / "click.wav",
                root / "sounds" / "click.wav");
  // Two hours of 8 kHz 8-bit mono: 58 MB on disk, 1.4 GB at the mixer's 48 kHz 16-bit stereo.
  constexpr uint32_t kBytes = 8000u * 7200;
  // The header is 44 bytes long. The RIFF size counts what follows its own field, 36 bytes of
  // header and then the samples. One byte per sample makes the byte rate equal to the sample rate,
  // 8000, so the length works out as 57,600,000 / 8000 = 7200 s.
  Write(root / "sounds" / "long.wav", "RIFF" + Little(36 + kBytes, 4) + "WAVEfmt " + Little(16, 4) +
                                          Little(1, 2) + Little(1, 2) + Little(8000, 4) +
                                          Little(8000, 4) + Little(1, 2) + Little(8, 2) + "data" +
                                          Little(kBytes, 4));
  // Growing the file fills it with zeros up to the length the header declares, without building 58
  // MB in memory.
  fs::resize_file(root / "sounds" / "long.wav", 44 + kBytes);
  // The mixer tells a sound by its first bytes, not its name: as an .ogg it slipped past the
  // length of a WAV file.
  fs::copy_file(root / "sounds" / "long.wav", root / "sounds" / "disguised.ogg");

  TestEngine t{[](ScriptRegistry&) {}, false, root};
  SdlAudio audio(t.Game->GetAssets(), t.Game->GetLog());
  if (!audio.Audible()) GTEST_SKIP() << "no sound device, not even a dummy one";
  t.Open(R"({"objects": [
    {"name": "Long", "components": {"AudioSource": {"clip": "long", "playOnAwake": true}}},
    {"name": "Disguised", "components": {"AudioSource": {"clip": "disguised", "playOnAwake": true}}},
    {"name": "Click", "components": {"AudioSource": {"clip": "click", "playOnAwake": true}}}]})");
  t.Frames(1);
  audio.Sync(t.Game->GetWorld());
  EXPECT_TRUE(Logged(t.Game->GetLog(),
                     "sound long: 7200 s long, more than a sound may be (600 s); it stays silent"));
  EXPECT_TRUE(Logged(t.Game->GetLog(), "sound disguised: not an Ogg file; it stays silent"));
  EXPECT_FALSE(Logged(t.Game->GetLog(), "sound click"));
  // Dropping the earlier lines lets the last check see only what the second play logs.
  t.Game->GetLog().ClearCaptured();
  // Once: it is not tried again at the next play.
  t.Find("Long")->GetComponent<AudioSource>()->Play();
  t.Frames(1);
  audio.Sync(t.Game->GetWorld());
  EXPECT_FALSE(Logged(t.Game->GetLog(), "sound long"));
}

TEST(SdlSoundFilesTest, AFontFileThatIsNoFontOrTooLargeGivesWayToTheGamesOwn) {
  const char* kOwn = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!fs::exists(kOwn)) GTEST_SKIP() << "the game's own font is not installed";
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
  // The surface is declared before the renderer that draws into it, so it is destroyed after it.
  SurfaceHandle target(SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888));
  ASSERT_TRUE(target);
  RendererHandle renderer(SDL_CreateSoftwareRenderer(target.get()));
  ASSERT_TRUE(renderer);
  const fs::path dir = Folder("fonts");
  // The length is given because the bytes begin with a NUL, at which a plain literal would end.
  Write(dir / "damaged.ttf", std::string("\0\1\0\0\0\x0f", 6) + std::string(4000, '\x7f'));
  fs::copy_file(kOwn, dir / "huge.ttf");
  // The start is still that of a real font, so only the size, 1 MiB over the limit, can be the
  // reason for refusing it.
  fs::resize_file(dir / "huge.ttf", 65u << 20);
  struct Case {
    const char* Name;
    fs::path File;
    std::string Line;
  };
  const Case cases[] = {
      {"no font", dir / "damaged.ttf",
       "ROADGUNNER_FONT: " + (dir / "damaged.ttf").string() + ": not a font the game can read ("},
      {"65 MiB", dir / "huge.ttf",
       "ROADGUNNER_FONT: " + (dir / "huge.ttf").string() +
           ": 65 MiB, more than a font may be (64 MiB); the game's own font is used"},
  };
  for (const Case& c : cases) {
    // Set before the fonts are constructed, and a fresh Log for each case keeps one case's lines
    // out of the next.
    setenv("ROADGUNNER_FONT", c.File.c_str(), 1);
    Log log;
    log.SetEcho(false);
    log.SetCapture(true);
    SdlFonts fonts(renderer.get(), log);
    EXPECT_TRUE(Logged(log, c.Line)) << c.Name;
    EXPECT_TRUE(fonts.HasFont()) << c.Name;
    EXPECT_NE(fonts.Get("Garage", 24, false, 0, 0, Text::Alignment::Center).Texture, nullptr)
        << c.Name;
    EXPECT_FALSE(Logged(log, "text: ")) << c.Name << ": every text is still drawn";
  }
  // The variable would otherwise stay set for later tests in the same process. The last SdlFonts
  // went with the loop body, so no font is still open at TTF_Quit.
  unsetenv("ROADGUNNER_FONT");
  TTF_Quit();
}
