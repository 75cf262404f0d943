#include "OggHeader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <map>
#include <vector>

#include "WaveHeader.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kPageHeader = 27;
// A sound is one stream, or a few chained; more is no sound the game plays.
constexpr size_t kMaxStreams = 64;

uint32_t Little32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint64_t Little64(const uint8_t* p) {
  return Little32(p) | static_cast<uint64_t>(Little32(p + 4)) << 32;
}

// One logical stream: its codec from its first packet, then its packets' samples.
struct Stream {
  enum class Codec { Unknown, Vorbis, Opus } Kind = Codec::Unknown;
  double Rate = 0.0;
  uint32_t LongBlock = 0;     // Vorbis: the larger block size
  uint64_t PreSkip = 0;       // Opus: samples dropped at the start
  int64_t Packets = 0;        // complete packets so far
  std::vector<uint8_t> Head;  // the first bytes of the packet being read
  double Samples = 0.0;
  int64_t LastGranule = -1;
};

// Samples an Opus packet decodes to at 48 kHz, from its table of contents.
double OpusSamples(const std::vector<uint8_t>& head) {
  if (head.empty()) return 0.0;
  const int config = head[0] >> 3;
  static constexpr std::array<int, 4> kSilk = {480, 960, 1920, 2880}, kCelt = {120, 240, 480, 960};
  const int frame = config < 12   ? kSilk[config & 3]
                    : config < 16 ? (config & 1 ? 960 : 480)
                                  : kCelt[config & 3];
  int frames = 1;
  switch (head[0] & 3) {
    case 1:
    case 2:
      frames = 2;
      break;
    case 3:
      frames = head.size() > 1 ? head[1] & 0x3f : 48;
      break;
  }
  // No packet holds more than 120 ms.
  return std::min(static_cast<double>(frame) * frames, 5760.0);
}

// A packet of `stream` is complete; its first bytes are in Head.
void Finish(Stream& stream) {
  const std::vector<uint8_t>& head = stream.Head;
  if (stream.Packets == 0) {
    if (head.size() >= 30 && std::memcmp(head.data(), "\x01vorbis", 7) == 0) {
      stream.Kind = Stream::Codec::Vorbis;
      stream.Rate = Little32(head.data() + 12);
      stream.LongBlock = 1u << (head[28] >> 4);
    } else if (head.size() >= 19 && std::memcmp(head.data(), "OpusHead", 8) == 0) {
      stream.Kind = Stream::Codec::Opus;
      stream.Rate = 48000.0;
      stream.PreSkip = head[10] | (head[11] << 8);
    }
  } else if (stream.Kind == Stream::Codec::Vorbis && stream.Packets >= 3) {
    stream.Samples += stream.LongBlock / 2.0;
  } else if (stream.Kind == Stream::Codec::Opus && stream.Packets >= 2) {
    stream.Samples += OpusSamples(head);
  }
  ++stream.Packets;
  stream.Head.clear();
}

uint32_t Checksum(uint32_t crc, const uint8_t* bytes, size_t size) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i << 24;
      for (int bit = 0; bit < 8; ++bit) r = r & 0x80000000u ? (r << 1) ^ 0x04c11db7u : r << 1;
      t[i] = r;
    }
    return t;
  }();
  for (size_t i = 0; i < size; ++i) crc = (crc << 8) ^ table[((crc >> 24) ^ bytes[i]) & 0xff];
  return crc;
}

std::string Whole(double seconds) { return std::to_string(static_cast<int64_t>(seconds)); }

}  // namespace

uint32_t OggHeader::PageChecksum(const uint8_t* page, size_t size) {
  return Checksum(0, page, size);
}

std::optional<OggHeader> OggHeader::Read(const fs::path& file) {
  std::error_code ec;
  const uintmax_t bytes = fs::file_size(file, ec);
  if (ec) return std::nullopt;
  OggHeader header;
  header.FileBytes = bytes;
  // Refused for its size alone, unread.
  if (bytes > WaveHeader::kMaxFileBytes) return header;
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> data(static_cast<size_t>(bytes));
  if (!in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size())))
    return std::nullopt;
  return Parse(data.data(), data.size(), bytes);
}

std::optional<OggHeader> OggHeader::Parse(const uint8_t* bytes, size_t size, uintmax_t fileBytes) {
  // The mixer tells an Ogg file by its first four bytes; anything else it may read as another
  // kind of sound.
  if (size < 4 || std::memcmp(bytes, "OggS", 4) != 0) return std::nullopt;
  OggHeader header;
  header.FileBytes = fileBytes;
  std::map<uint32_t, Stream> streams;
  // Pages that claim to overlap would each be summed: past twice the file, the search stops.
  uint64_t summed = 0;
  const uint64_t budget = 2 * static_cast<uint64_t>(size) + (1u << 20);
  size_t at = 0;
  while (at + kPageHeader <= size) {
    const uint8_t* p = bytes + at;
    if (std::memcmp(p, "OggS", 4) != 0 || p[4] != 0) {
      ++at;
      continue;
    }
    const size_t segments = p[26];
    if (at + kPageHeader + segments > size) break;
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += p[kPageHeader + i];
    const size_t length = kPageHeader + segments + body;
    if (at + length > size) {
      ++at;
      continue;
    }
    // As the decoder does: a page whose checksum fails is no page, and the search goes on.
    summed += length;
    if (summed > budget) {
      header.Damaged = true;
      break;
    }
    static constexpr uint8_t kZero[4] = {};
    const uint32_t crc = Checksum(Checksum(Checksum(0, p, 22), kZero, 4), p + 26, length - 26);
    if (crc != Little32(p + 22)) {
      ++at;
      continue;
    }
    const uint32_t serial = Little32(p + 14);
    if (!streams.count(serial) && streams.size() == kMaxStreams) {
      header.Damaged = true;
      break;
    }
    Stream& stream = streams[serial];
    // A page that does not go on with a packet drops the one left unfinished.
    if (!(p[5] & 1)) stream.Head.clear();
    const uint8_t* data = p + kPageHeader + segments;
    for (size_t i = 0; i < segments; ++i) {
      const size_t lace = p[kPageHeader + i];
      for (size_t b = 0; b < lace && stream.Head.size() < 30; ++b) stream.Head.push_back(data[b]);
      data += lace;
      if (lace < 255) Finish(stream);
    }
    const auto granule = static_cast<int64_t>(Little64(p + 6));
    if (granule >= 0) stream.LastGranule = std::max(stream.LastGranule, granule);
    at += length;
  }
  for (const auto& [serial, stream] : streams) {
    if (stream.Kind == Stream::Codec::Unknown || !(stream.Rate > 0.0)) continue;
    ++header.Streams;
    header.MostSeconds += stream.Samples / stream.Rate;
    if (stream.LastGranule > 0)
      header.ClaimedSeconds +=
          static_cast<double>(stream.LastGranule - static_cast<int64_t>(stream.PreSkip)) /
          stream.Rate;
  }
  return header;
}

std::string OggHeader::Refusal() const {
  const auto mib = [](uintmax_t bytes) { return std::to_string(bytes >> 20) + " MiB"; };
  if (FileBytes > WaveHeader::kMaxFileBytes)
    return mib(FileBytes) + ", more than a sound may be (" + mib(WaveHeader::kMaxFileBytes) + ")";
  if (Damaged) return "pages that overlap, or more streams than a sound has";
  if (Streams == 0) return "no Vorbis or Opus stream in it";
  const std::string most = Whole(WaveHeader::kMaxSeconds) + " s)";
  if (ClaimedSeconds > WaveHeader::kMaxSeconds)
    return Whole(ClaimedSeconds) + " s long, more than a sound may be (" + most;
  if (MostSeconds > WaveHeader::kMaxSeconds)
    return "packets for up to " + Whole(MostSeconds) + " s, more than a sound may be (" + most;
  return "";
}
