#pragma once

#include <SDL.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "SdlDeleter.h"

/// Makes a sound file into a mixer chunk a slice at a time: the conversion to the mixer's
/// format (channels, sample format, rate) goes on for as long as each Step is given, so a long
/// sound costs no one frame more than that.
class SdlChunkLoader {
 public:
  /// Reads the file and gets ready to convert it to the open mixer's format; false, with the
  /// reason, when the file cannot be read or the mixer is not open.
  bool Open(const std::filesystem::path& file, std::string& error);
  /// Converts for about `seconds` (always one slice); true once it is over: the whole sound
  /// converted, or given up on (a failed conversion, or nothing opened).
  bool Step(double seconds);
  /// The sound, once Step said it is over; null if it was given up on or is not over. The
  /// loader is empty afterwards.
  ChunkHandle Take();

 private:
  struct WavFree {
    void operator()(Uint8* samples) const { SDL_FreeWAV(samples); }
  };
  struct StreamFree {
    void operator()(SDL_AudioStream* stream) const { SDL_FreeAudioStream(stream); }
  };
  struct BufferFree {
    void operator()(Uint8* bytes) const { SDL_free(bytes); }
  };
  bool Drain();

  std::unique_ptr<Uint8, WavFree> wav_;
  Uint32 wavLength_ = 0;
  Uint32 fed_ = 0;
  std::unique_ptr<SDL_AudioStream, StreamFree> stream_;
  std::unique_ptr<Uint8, BufferFree> out_;
  size_t outLength_ = 0;
  size_t outCapacity_ = 0;
  // The converted length: the resampler holds back its last few samples, so silence goes in
  // after the sound and the result is cut to this.
  size_t expected_ = 0;
  std::vector<Uint8> silence_;
  bool flushed_ = false;
  bool done_ = false;
};
