// A sound made into a chunk a slice at a time is the sound the mixer's own loader makes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SdlChunkLoader.h"

namespace fs = std::filesystem;

namespace {

// A 16-bit mono WAV at 22,050 Hz, as the game's sounds are: `seconds` of a 440 Hz tone.
fs::path WriteTone(const std::string& name, double seconds) {
  const fs::path file = fs::path(::testing::TempDir()) / (name + std::to_string(getpid()) + ".wav");
  const uint32_t rate = 22050, samples = static_cast<uint32_t>(seconds * rate), bytes = samples * 2;
  std::ofstream out(file, std::ios::binary);
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out << "RIFF";
  u32(36 + bytes);
  out << "WAVEfmt ";
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  out << "data";
  u32(bytes);
  for (uint32_t i = 0; i < samples; ++i)
    u16(static_cast<uint16_t>(static_cast<int16_t>(12000 * std::sin(i * 2 * M_PI * 440 / rate))));
  return file;
}

// The chunk's level: the root mean square of its 16-bit samples.
double Rms(const Mix_Chunk& chunk) {
  const auto* s = reinterpret_cast<const int16_t*>(chunk.abuf);
  const size_t n = chunk.alen / 2;
  double sum = 0;
  for (size_t i = 0; i < n; ++i) sum += static_cast<double>(s[i]) * s[i];
  return n ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
}

class SdlChunkLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) GTEST_SKIP() << SDL_GetError();
    // 16-bit, so that the samples read as the level helper reads them.
    if (Mix_OpenAudio(48000, AUDIO_S16SYS, 2, 1024) != 0) GTEST_SKIP() << Mix_GetError();
    opened_ = true;
  }
  void TearDown() override {
    if (opened_) Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  bool opened_ = false;
};

TEST_F(SdlChunkLoaderTest, SlicesMakeTheSoundTheMixersLoaderMakes) {
  const fs::path file = WriteTone("tone", 2.0);
  SdlChunkLoader loader;
  std::string error;
  ASSERT_TRUE(loader.Open(file, error)) << error;
  int steps = 1;
  // No time given: one slice a step.
  while (!loader.Step(0.0)) ++steps;
  EXPECT_GT(steps, 4) << "two seconds of sound in one slice";
  ChunkHandle sliced = loader.Take();
  ChunkHandle whole(Mix_LoadWAV(file.c_str()));
  ASSERT_TRUE(sliced);
  ASSERT_TRUE(whole);
  // Stereo, 16-bit, 48 kHz: the mixer's format, not the file's.
  EXPECT_EQ(sliced->alen, 2u * 48000 * 4);
  EXPECT_EQ(sliced->alen, whole->alen);
  EXPECT_NEAR(Rms(*sliced), Rms(*whole), Rms(*whole) * 0.02);
  EXPECT_GT(Rms(*sliced), 12000 / std::sqrt(2.0) * 0.9);
  // Played, it is freed with its samples (the sanitizer's leak check sees it).
  EXPECT_NE(Mix_PlayChannel(-1, sliced.get(), 0), -1) << Mix_GetError();
  Mix_HaltChannel(-1);
  fs::remove(file);
}

TEST_F(SdlChunkLoaderTest, WhatCannotBeOpenedGivesNoChunkAndSaysWhy) {
  const fs::path text = fs::path(::testing::TempDir()) / ("not-a-wav" + std::to_string(getpid()));
  std::ofstream(text) << "OggS and then nothing";
  const fs::path tone = WriteTone("closed", 0.5);
  struct Case {
    const char* what;
    fs::path file;
    bool closeMixer;
  } cases[] = {{"a missing file", text.string() + ".gone", false},
               {"a file that is no WAV", text, false},
               {"no mixer open", tone, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.closeMixer) {
      Mix_CloseAudio();
      opened_ = false;
    }
    SdlChunkLoader loader;
    std::string error;
    EXPECT_FALSE(loader.Open(c.file, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(loader.Step(1.0));
    EXPECT_FALSE(loader.Take());
  }
  fs::remove(text);
  fs::remove(tone);
}

}  // namespace
