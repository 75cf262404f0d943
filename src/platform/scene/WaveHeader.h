#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

/// What a RIFF/WAVE file says of itself in its chunks before the samples: read without them, so
/// that a file too large for the mixer is refused before anything is decoded.
class WaveHeader {
 public:
  /// The header of `file`; none when it is not a RIFF/WAVE file with a data chunk.
  static std::optional<WaveHeader> Read(const std::filesystem::path& file);

  /// Length in seconds, 0 when the format does not say how many bytes a second takes.
  float Seconds() const;
  /// Why the mixer must not take the file; empty when it may. The mixer holds a sound whole in
  /// its own format (48 kHz, 16-bit stereo): a long sound of a small format grows many times.
  std::string Refusal() const;

  /// Bounds of a sound the game plays: a few minutes of music is the longest it has.
  static constexpr uintmax_t kMaxFileBytes = 64u << 20;
  static constexpr double kMaxSeconds = 600.0;

  uintmax_t FileBytes = 0;
  bool HasFormat = false;
  uint16_t Channels = 0;
  uint32_t SampleRate = 0;
  uint32_t ByteRate = 0;
  uint16_t BitsPerSample = 0;
  uint32_t DataBytes = 0;
};
