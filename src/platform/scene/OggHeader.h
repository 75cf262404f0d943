#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

/// What an Ogg file's pages say of the sound in them, read without decoding it: how long its
/// streams claim to be and the most samples their packets can decode to, so that a file the
/// mixer would spend minutes and gigabytes on is refused first. Only Vorbis and Opus streams
/// make sound; pages are found as the decoder finds them (by their capture pattern and checksum).
class OggHeader {
 public:
  /// The header of `file`; none when it cannot be read or does not begin with an Ogg page.
  static std::optional<OggHeader> Read(const std::filesystem::path& file);
  /// The same, of a file's bytes.
  static std::optional<OggHeader> Parse(const uint8_t* bytes, size_t size, uintmax_t fileBytes);
  /// The checksum of an Ogg page whose checksum field is zero.
  static uint32_t PageChecksum(const uint8_t* page, size_t size);

  /// Why the mixer must not take the file; empty when it may. Bounded as a WAV file is.
  std::string Refusal() const;

  uintmax_t FileBytes = 0;
  /// Vorbis or Opus streams found.
  int Streams = 0;
  /// Seconds the streams' last granule positions claim, summed over the streams.
  double ClaimedSeconds = 0.0;
  /// Seconds their audio packets can decode to at most: a Vorbis packet to half its longer block
  /// size, an Opus packet to what its table of contents says.
  double MostSeconds = 0.0;
  /// The search for pages was given up: they overlap more than a file's pages can, or there are
  /// more streams than a sound has.
  bool Damaged = false;
};
