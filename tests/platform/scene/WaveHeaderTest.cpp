// A sound file's header read without its samples, and the sounds the mixer must not take: it
// holds each whole at 48 kHz 16-bit stereo, so a long sound of a small format grows many times.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "WaveHeader.h"

namespace fs = std::filesystem;

namespace {

// Gives the low `bytes` bytes of v, lowest first, the order in which RIFF stores its numbers:
// Little(16, 4) is 10 00 00 00 in hex. Higher bytes are dropped.
std::string Little(uint32_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s += static_cast<char>(v >> (8 * i) & 0xff);
  return s;
}

struct Format {
  uint16_t Channels = 1;
  uint32_t Rate = 8000;
  uint16_t Bits = 8;
  uint32_t ByteRate = 0;  // 0: as the samples take
};

// A header claiming `dataBytes` of samples, in a file of `fileBytes` (the rest zeros, sparse).
fs::path WaveFile(const std::string& name, Format f, uint32_t dataBytes, uintmax_t fileBytes,
                  bool withFormat = true) {
  const fs::path file = fs::path(::testing::TempDir()) / ("wave-header-" + name + ".wav");
  // Bits are rounded up to whole bytes: 16-bit stereo gives 4, 8-bit mono 1. With no channels this
  // is 0 and so is the derived byte rate, which is why that case names a ByteRate of its own.
  const uint16_t align = static_cast<uint16_t>(f.Channels * ((f.Bits + 7) / 8));
  const uint32_t byteRate = f.ByteRate ? f.ByteRate : f.Rate * align;
  // The chunk claims 16 bytes, the sum of the fields that follow it: 2 + 2 + 4 + 4 + 2 + 2. The
  // format tag 1 is plain PCM.
  std::string fmt = "fmt " + Little(16, 4) + Little(1, 2) + Little(f.Channels, 2) +
                    Little(f.Rate, 4) + Little(byteRate, 4) + Little(align, 2) + Little(f.Bits, 2);
  // With a format, 36 is "WAVE" (4), the format chunk (24) and the data chunk's header (8). The
  // sum is 32-bit: for a claim of 0xfffffff0 it wraps to 20.
  std::string head = "RIFF" + Little(36 + dataBytes, 4) + "WAVE" + (withFormat ? fmt : "") +
                     "data" + Little(dataBytes, 4);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << head;
  // The stream above is a temporary, closed at the end of its statement, so the header is on disk
  // before the resize. The larger of the two sizes keeps the header whole.
  fs::resize_file(file, std::max<uintmax_t>(fileBytes, head.size()));
  return file;
}

}  // namespace

TEST(WaveHeaderTest, TheGamesOwnSoundsAreTakenAndTheirLengthRead) {
  for (const char* name : {"click", "explosion", "music", "pickup", "shot", "shot_enemy"}) {
    const auto header = WaveHeader::Read(fs::path(ROADGUNNER_BUILD_ASSETS) / "sounds" /
                                         (std::string(name) + ".wav"));
    // Ends the test here, since the header is dereferenced next.
    ASSERT_TRUE(header) << name;
    EXPECT_EQ(header->Refusal(), "") << name;
    EXPECT_GT(header->Seconds(), 0.0f) << name;
  }
}

TEST(WaveHeaderTest, ASoundTooLargeOrTooLongForTheMixerIsRefusedFromItsHeader) {
  constexpr uint32_t kTwoHours = 8000u * 7200;  // bytes of 8 kHz 8-bit mono
  struct Case {
    const char* Name;
    fs::path File;
    std::string Refusal;  // a part of it; empty: taken
  };
  // Building the table writes the files. By their samples, 57'600'000 bytes last 300 s at 48 kHz
  // stereo (192,000 a second) but 7200 s at 8 kHz 8-bit mono. The cut file claims about 536,870 s,
  // yet holds 8000 bytes, one second, and is taken. The huge file claims only 1000 bytes of
  // samples, so its size on disk is what refuses it.
  const Case cases[] = {
      {"a second of 8 kHz", WaveFile("second", {}, 8000, 8044), ""},
      {"five minutes of 48 kHz stereo",
       WaveFile("five-minutes", {2, 48000, 16}, 57'600'000, 44 + 57'600'000), ""},
      {"two hours of 8 kHz, 58 MB that would be 1.4 GB mixed",
       WaveFile("two-hours", {}, kTwoHours, 44 + kTwoHours),
       "7200 s long, more than a sound may be (600 s)"},
      {"a length past the file's end", WaveFile("cut", {}, 0xfffffff0u, 8044), ""},
      {"one sample a second", WaveFile("slow", {1, 1, 8}, 100'000, 100'044), "s long"},
      {"a byte rate that claims more than the samples take",
       WaveFile("fast-claim", {1, 8000, 8, 0x7fffffff}, kTwoHours, 44 + kTwoHours), "7200 s long"},
      {"a file of 65 MiB", WaveFile("huge", {2, 48000, 16}, 1000, 65u << 20),
       "65 MiB, more than a sound may be (64 MiB)"},
      {"no format", WaveFile("no-format", {}, 8000, 8036, false), "no sample format"},
      {"no channels", WaveFile("no-channels", {0, 8000, 8, 8000}, 8000, 8044), "no sample format"},
  };
  for (const Case& c : cases) {
    const auto header = WaveHeader::Read(c.File);
    // A refused sound still has a header: Read says whether the file can be understood, Refusal
    // whether the mixer may have it.
    ASSERT_TRUE(header) << c.Name;
    if (c.Refusal.empty()) {
      EXPECT_EQ(header->Refusal(), "") << c.Name;
    } else {
      EXPECT_NE(header->Refusal().find(c.Refusal), std::string::npos)
          << c.Name << ": " << header->Refusal();
    }
    fs::remove(c.File);
  }
}

TEST(WaveHeaderTest, AFileWithoutRiffWaveOrDataChunksHasNoHeader) {
  const fs::path dir = fs::path(::testing::TempDir());
  for (const auto& [name, text] : std::initializer_list<std::pair<const char*, std::string>>{
           {"empty", ""},
           {"other", "OggS\0\0\0\0\0\0\0\0\0\0\0\0"},
           {"no data", "RIFF\x04\0\0\0WAVEfmt \x10\0\0\0" + std::string(16, '\x01')},
           {"a chunk past the end", "RIFF\x04\0\0\0WAVEjunk\xff\xff\xff\x7f"}}) {
    const fs::path file = dir / (std::string("wave-header-bad-") + name + ".wav");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    EXPECT_FALSE(WaveHeader::Read(file)) << name;
    fs::remove(file);
  }
  // A missing file gives the same empty result as an unreadable one, without throwing.
  EXPECT_FALSE(WaveHeader::Read(dir / "wave-header-nowhere.wav"));
}
