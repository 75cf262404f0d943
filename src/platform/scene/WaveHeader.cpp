/*
 * Reads the header of a WAVE file without loading its samples, and decides from it whether the
 * sound is too big, too long or lacks a usable format. Read walks the chunks and stops at "data",
 * so a format chunk has to come before it to count. Seconds and Refusal then work on the stored
 * numbers alone.
 */
#include "WaveHeader.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace fs = std::filesystem;

namespace {

uint32_t LittleEndian32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t LittleEndian16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The shift rounds down, so 1.9 MiB prints as "1 MiB".
std::string Mebibytes(uintmax_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

}  // namespace

std::optional<WaveHeader> WaveHeader::Read(const fs::path& file) {
  std::error_code ec;
  WaveHeader header;
  header.FileBytes = fs::file_size(file, ec);
  if (ec) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  unsigned char head[12];
  if (!in.read(reinterpret_cast<char*>(head), 12)) return std::nullopt;
  if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
    return std::nullopt;
  unsigned char chunk[8];
  while (in.read(reinterpret_cast<char*>(chunk), 8)) {
    const uint32_t size = LittleEndian32(chunk + 4);
    // A shorter "fmt " chunk is skipped like an unknown one, which leaves HasFormat unset for
    // Refusal to report.
    if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
      unsigned char fmt[16];
      if (!in.read(reinterpret_cast<char*>(fmt), 16)) return std::nullopt;
      header.HasFormat = true;
      header.Channels = LittleEndian16(fmt + 2);
      header.SampleRate = LittleEndian32(fmt + 4);
      header.ByteRate = LittleEndian32(fmt + 8);
      header.BitsPerSample = LittleEndian16(fmt + 14);
      // Chunks are padded to an even length: after the 16 bytes read, size 18 skips 2 more, and so
      // does size 17.
      in.seekg(size - 16 + (size & 1), std::ios::cur);
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      header.DataBytes = size;
      return header;
    } else {
      in.seekg(size + (size & 1), std::ios::cur);
    }
  }
  return std::nullopt;
}

float WaveHeader::Seconds() const {
  return ByteRate ? static_cast<float>(DataBytes) / static_cast<float>(ByteRate) : 0.0f;
}

// An empty result means the sound is accepted.
std::string WaveHeader::Refusal() const {
  if (FileBytes > kMaxFileBytes)
    return Mebibytes(FileBytes) + ", more than a sound may be (" + Mebibytes(kMaxFileBytes) + ")";
  if (!HasFormat || Channels == 0 || SampleRate == 0 || BitsPerSample == 0 || ByteRate == 0)
    return "no sample format in its header";
  // The samples there are, not what a damaged length claims: the mixer reads no further. A
  // damaged byte rate may claim more than the samples take, a compressed format takes less.
  const uintmax_t bytes = std::min<uintmax_t>(DataBytes, FileBytes);
  // Bits round up to whole bytes: 12 bits take 2. Stereo, 16 bits at 44100 Hz gives 176400 bytes
  // per second.
  const double plain =
      static_cast<double>(Channels) * ((BitsPerSample + 7) / 8) * static_cast<double>(SampleRate);
  // The smaller rate gives the longer estimate. Neither can be 0 after the check above.
  const double seconds =
      static_cast<double>(bytes) / std::min(plain, static_cast<double>(ByteRate));
  if (seconds > kMaxSeconds)
    return std::to_string(static_cast<int64_t>(seconds)) + " s long, more than a sound may be (" +
           std::to_string(static_cast<int>(kMaxSeconds)) + " s)";
  return "";
}
