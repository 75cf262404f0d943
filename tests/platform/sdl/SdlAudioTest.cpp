// The mix as a sound card gets it, through SDL's disk audio driver: the busiest battle the game
// allows (an explosion every 0.1 s, the explosion gate's spacing, over the music at full volume)
// stays below full scale.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "AudioSource.h"
#include "SdlWindow.h"
#include "TestEngine.h"

namespace fs = std::filesystem;

namespace {

// The music and ten explosion players, used in turn so that each explosion rings out in full.
std::string BusyScene() {
  std::string objects =
      R"({"name": "Music", "components": {"AudioSource": {"clip": "music", "loop": true, "playOnAwake": true}}})";
  for (int i = 0; i < 10; ++i)
    objects += R"(, {"name": "Boom)" + std::to_string(i) +
               R"(", "components": {"AudioSource": {"clip": "explosion"}}})";
  return R"({"objects": [)" + objects + "]}";
}

}  // namespace

TEST(SdlAudioTest, ExplosionsAsFastAsTheGateAllowsOverFullMusicStayBelowFullScale) {
  // Named by process: other checkouts may run this test at the same moment.
  const fs::path capture =
      fs::path(::testing::TempDir()) / ("busy-mix-" + std::to_string(getpid()) + ".raw");
  fs::remove(capture);
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
  {
    TestEngine t{[](ScriptRegistry&) {}, true};
    std::string error;
    auto window = SdlWindow::Create(CommandLine{}, *t.Game, error);
    if (!window) GTEST_SKIP() << "no offscreen window: " << error;
    t.Open(BusyScene());
    t.Game->SetFrontEnd(window.get());
    // Thirty explosions paced by the device (the disk driver writes what it takes, 16-bit stereo
    // at 48 kHz): each frame waits until the device has taken its sound, and each explosion
    // until the device has taken the gate's 0.1 s since the last. Frames by the clock alone
    // would let a test stalled by a busy machine catch up in a burst whose explosions sound at
    // once.
    constexpr long long kSecond = 48000LL * 4;
    constexpr long long kGate = kSecond / 10;
    const auto start = std::chrono::steady_clock::now();
    auto taken = [&] {
      std::error_code ec;
      const auto size = fs::file_size(capture, ec);
      return ec ? 0 : static_cast<long long>(size);
    };
    long long lastBoom = 0;
    int booms = 0;
    for (int frame = 0; booms < 30 || taken() < lastBoom + kGate; ++frame) {
      if (const long long now = taken(); booms < 30 && (booms == 0 || now >= lastBoom + kGate)) {
        SceneObject* boom = t.Find("Boom" + std::to_string(booms++ % 10));
        boom->GetComponent<AudioSource>()->Play();
        lastBoom = now;
      }
      t.Frames(1);
      const long long due = kSecond * (frame + 1) / 60;
      while (taken() < due && std::chrono::steady_clock::now() - start < std::chrono::seconds(30))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (std::chrono::steady_clock::now() - start > std::chrono::seconds(30)) break;
    }
    EXPECT_EQ(booms, 30) << "the device took sound for 30 s without reaching 3 s of it";
    t.Game->SetFrontEnd(nullptr);
  }
  std::ifstream in(capture, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  // 16-bit stereo at 48 kHz.
  ASSERT_GT(bytes.size(), 48000u * 4 * 2) << "at least two seconds were captured";
  int peak = 0;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto s = static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) |
                                        static_cast<uint8_t>(bytes[i + 1]) << 8);
    peak = std::max(peak, std::abs(static_cast<int>(s)));
  }
  fs::remove(capture);
  EXPECT_GT(peak, 32767 / 4) << "the explosions are heard";
  EXPECT_LT(peak, 32767 * 9 / 10) << "at least 1 dB of headroom";
}
