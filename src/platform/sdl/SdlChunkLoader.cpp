#include "SdlChunkLoader.h"

#include <SDL_mixer.h>

#include <algorithm>

namespace {
// Source bytes a slice takes in: small enough that a slice's time can be kept to.
constexpr Uint32 kSliceBytes = 16 * 1024;
}  // namespace

bool SdlChunkLoader::Open(const std::filesystem::path& file, std::string& error) {
  *this = SdlChunkLoader();
  int rate = 0, channels = 0;
  Uint16 format = 0;
  if (Mix_QuerySpec(&rate, &format, &channels) == 0) {
    error = "no mixer open";
    return false;
  }
  SDL_AudioSpec wave{};
  Uint8* samples = nullptr;
  if (!SDL_LoadWAV(file.c_str(), &wave, &samples, &wavLength_)) {
    error = SDL_GetError();
    return false;
  }
  wav_.reset(samples);
  const Uint32 inFrame = SDL_AUDIO_BITSIZE(wave.format) / 8 * wave.channels;
  const Uint32 outFrame = SDL_AUDIO_BITSIZE(format) / 8 * static_cast<Uint32>(channels);
  if (inFrame == 0 || wave.freq <= 0) {
    error = "no samples";
    *this = SdlChunkLoader();
    return false;
  }
  expected_ = static_cast<size_t>(static_cast<uint64_t>(wavLength_ / inFrame) *
                                  static_cast<uint64_t>(rate) / static_cast<uint64_t>(wave.freq)) *
              outFrame;
  // A tenth of a second of the file's silence (zero, or the middle for unsigned samples).
  silence_.assign(static_cast<size_t>(wave.freq / 10) * inFrame, wave.silence);
  stream_.reset(SDL_NewAudioStream(wave.format, wave.channels, wave.freq, format,
                                   static_cast<Uint8>(channels), rate));
  if (!stream_) {
    error = SDL_GetError();
    *this = SdlChunkLoader();
    return false;
  }
  // The whole sound's room at once, with the tail of silence the resampler gives back: grown
  // by doubling, a long sound (the music) would hold up to twice its size.
  const size_t room = expected_ + (static_cast<size_t>(rate / 10) + 64) * outFrame;
  out_.reset(static_cast<Uint8*>(SDL_malloc(room)));
  if (out_) outCapacity_ = room;
  return true;
}

bool SdlChunkLoader::Drain() {
  const int ready = SDL_AudioStreamAvailable(stream_.get());
  if (ready <= 0) return true;
  const size_t needed = outLength_ + static_cast<size_t>(ready);
  if (needed > outCapacity_) {
    const size_t capacity = std::max(needed, outCapacity_ * 2);
    auto* grown = static_cast<Uint8*>(SDL_realloc(out_.get(), capacity));
    if (!grown) return false;
    out_.release();
    out_.reset(grown);
    outCapacity_ = capacity;
  }
  const int got = SDL_AudioStreamGet(stream_.get(), out_.get() + outLength_, ready);
  if (got < 0) return false;
  outLength_ += static_cast<size_t>(got);
  return true;
}

bool SdlChunkLoader::Step(double seconds) {
  if (done_ || !stream_) return true;
  const Uint64 start = SDL_GetPerformanceCounter();
  const auto limit =
      static_cast<Uint64>(seconds * static_cast<double>(SDL_GetPerformanceFrequency()));
  do {
    const Uint32 slice = std::min(kSliceBytes, wavLength_ - fed_);
    if (slice > 0 &&
        SDL_AudioStreamPut(stream_.get(), wav_.get() + fed_, static_cast<int>(slice)) != 0) {
      stream_.reset();
      return true;
    }
    fed_ += slice;
    if (fed_ == wavLength_ && !flushed_) {
      if (SDL_AudioStreamPut(stream_.get(), silence_.data(), static_cast<int>(silence_.size())) !=
          0) {
        stream_.reset();
        return true;
      }
      SDL_AudioStreamFlush(stream_.get());
      flushed_ = true;
    }
    if (!Drain()) {
      stream_.reset();
      return true;
    }
    if (flushed_ && SDL_AudioStreamAvailable(stream_.get()) == 0) {
      outLength_ = std::min(outLength_, expected_);
      done_ = true;
      return true;
    }
  } while (SDL_GetPerformanceCounter() - start < limit);
  return false;
}

ChunkHandle SdlChunkLoader::Take() {
  ChunkHandle chunk;
  if (done_ && outLength_ > 0) {
    // What the cut left over goes back.
    if (outLength_ < outCapacity_)
      if (auto* fitted = static_cast<Uint8*>(SDL_realloc(out_.get(), outLength_))) {
        out_.release();
        out_.reset(fitted);
        outCapacity_ = outLength_;
      }
    chunk.reset(Mix_QuickLoad_RAW(out_.get(), static_cast<Uint32>(outLength_)));
    // The chunk frees the samples with itself.
    if (chunk) {
      chunk->allocated = 1;
      out_.release();
    }
  }
  *this = SdlChunkLoader();
  return chunk;
}
