// An Ogg sound's length and the most its packets can decode to, read from its pages without
// decoding them: a small file that claims or holds hours is refused before the mixer decodes it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "OggHeader.h"

namespace {

std::string Little(uint64_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s += static_cast<char>(v >> (8 * i) & 0xff);
  return s;
}

// One page of `packets` (each under 255 bytes) of stream 7, checksummed unless told otherwise.
std::string Page(const std::vector<std::string>& packets, int64_t granule, bool first = false,
                 bool goodChecksum = true) {
  std::string lacing, body;
  for (const std::string& p : packets) {
    lacing += static_cast<char>(p.size());
    body += p;
  }
  std::string page = "OggS" + std::string(1, '\0') + std::string(1, first ? 2 : 0) +
                     Little(static_cast<uint64_t>(granule), 8) + Little(7, 4) + Little(0, 4) +
                     Little(0, 4) + static_cast<char>(packets.size()) + lacing + body;
  const auto* bytes = reinterpret_cast<const uint8_t*>(page.data());
  const uint32_t crc = OggHeader::PageChecksum(bytes, page.size()) + (goodChecksum ? 0 : 1);
  page.replace(22, 4, Little(crc, 4));
  return page;
}

// A Vorbis stream's three header packets: 44.1 kHz stereo, blocks of 256 and 2048 samples.
std::string VorbisHeaders() {
  const std::string ident =
      "\x01vorbis" + Little(0, 4) + "\x02" + Little(44100, 4) + std::string(12, '\0') + "\xb8\x01";
  return Page({ident}, 0, true) + Page({"\x03vorbis", "\x05vorbis"}, 0);
}

// `pages` pages of 255 one-byte audio packets, each up to 1024 samples, the last at `granule`.
std::string VorbisAudio(int pages, int64_t granule) {
  std::string out;
  for (int i = 0; i < pages; ++i)
    out += Page(std::vector<std::string>(255, std::string(1, '\0')), i + 1 == pages ? granule : 0);
  return out;
}

std::optional<OggHeader> Parse(const std::string& file) {
  return OggHeader::Parse(reinterpret_cast<const uint8_t*>(file.data()), file.size(), file.size());
}

}  // namespace

TEST(OggHeaderTest, ASoundIsMeasuredByItsClaimAndByWhatItsPacketsCanHold) {
  struct Case {
    const char* Name;
    std::string File;
    double Claimed, Most;
    std::string Refusal;
  };
  const std::string opusHead =
      "OpusHead\x01\x02" + Little(312, 2) + Little(48000, 4) + std::string(3, '\0');
  const std::string opusTags = "OpusTags" + std::string(8, '\0');
  const std::vector<Case> cases = {
      // 255 x 1024 samples at 44.1 kHz: 5.9 s at most, 5 s claimed.
      {"a few seconds", VorbisHeaders() + VorbisAudio(1, 5 * 44100), 5.0, 5.92, ""},
      {"a tiny file that claims two hours", VorbisHeaders() + VorbisAudio(1, 7200LL * 44100),
       7200.0, 5.92, "7200 s long, more than a sound may be (600 s)"},
      // 110 pages of packets of one byte: 60 KiB that decode to ten minutes and more.
      {"packets for longer than it claims", VorbisHeaders() + VorbisAudio(110, 44100), 1.0, 651.32,
       "packets for up to 651 s, more than a sound may be (600 s)"},
      // The decoder passes over a page whose checksum fails; so does the count.
      {"a page that is none",
       VorbisHeaders() + VorbisAudio(1, 44100) +
           Page(std::vector<std::string>(255, std::string(1, '\0')), 7200LL * 44100, false, false),
       1.0, 5.92, ""},
      // 20 ms packets, and code-3 packets of 48 frames held to 120 ms.
      {"opus",
       Page({opusHead}, 0, true) + Page({opusTags}, 0) +
           Page(std::vector<std::string>(200, "\xfc"), 312 + 200 * 960),
       4.0, 4.0, ""},
      {"opus of long packets",
       Page({opusHead}, 0, true) + Page({opusTags}, 0) +
           Page(std::vector<std::string>(250, "\xff\x30"), 312 + 48000) +
           Page(std::vector<std::string>(250, "\xff\x30"), 312 + 48000),
       1.0, 60.0, ""},
      {"no sound in it",
       Page({"\x7f"
             "FLAC\x01"},
            0, true) +
           VorbisAudio(1, 44100),
       0.0, 0.0, "no Vorbis or Opus stream in it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto header = Parse(c.File);
    ASSERT_TRUE(header);
    EXPECT_NEAR(header->ClaimedSeconds, c.Claimed, 0.01);
    EXPECT_NEAR(header->MostSeconds, c.Most, 0.01);
    EXPECT_EQ(header->Refusal(), c.Refusal);
  }
}

TEST(OggHeaderTest, AFileThatIsNoOggOrWhosePagesOverlapWithoutEndIsRefusedUncounted) {
  EXPECT_FALSE(Parse("RIFF....WAVEfmt "));
  EXPECT_FALSE(Parse(""));
  // Page headers every 282 bytes, each claiming 64 KiB more than follows: a search that summed
  // each would read the file hundreds of times over.
  std::string overlapping = VorbisHeaders();
  for (int i = 0; i < 2000; ++i)
    overlapping += "OggS" + std::string(22, '\0') + "\xff" + std::string(255, '\xff');
  const auto header = Parse(overlapping);
  ASSERT_TRUE(header);
  EXPECT_TRUE(header->Damaged);
  EXPECT_EQ(header->Refusal(), "pages that overlap, or more streams than a sound has");
}
