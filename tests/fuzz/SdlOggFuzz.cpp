// Ogg sounds as a modder might make them, measured from their pages and, when taken, decoded by
// the mixer: what the decoder makes of an accepted file is never longer than its pages said
// (and so never past the longest sound the game takes). Every page's checksum is set right
// first, or almost no input would reach the decoder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "OggHeader.h"
#include "SdlDeleter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr int kRate = 48000, kFrameBytes = 4;  // 16-bit stereo
  static const bool open = [] {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SDL_Init(SDL_INIT_AUDIO);
    Mix_Init(MIX_INIT_OGG | MIX_INIT_OPUS);
    return Mix_OpenAudio(kRate, AUDIO_S16SYS, 2, 1024) == 0;
  }();
  if (!open) __builtin_trap();
  std::vector<uint8_t> file(data, data + size);
  for (size_t at = 0; at + 27 <= file.size(); ++at) {
    uint8_t* page = file.data() + at;
    if (std::memcmp(page, "OggS", 4) != 0 || at + 27 + page[26] > file.size()) continue;
    size_t length = 27 + page[26];
    for (size_t i = 0; i < page[26]; ++i) length += page[27 + i];
    if (at + length > file.size()) continue;
    std::memset(page + 22, 0, 4);
    const uint32_t crc = OggHeader::PageChecksum(page, length);
    for (int i = 0; i < 4; ++i) page[22 + i] = static_cast<uint8_t>(crc >> (8 * i));
    at += length - 1;
  }
  const auto header = OggHeader::Parse(file.data(), file.size(), file.size());
  if (!header || !header->Refusal().empty()) return 0;
  // libvorbis 1.3.7 divides by zero on some damaged setup headers (not the game's to mend): the
  // decoder sees only files with the 1 s seed's setup page, whatever comes before and after it.
  constexpr size_t kSetupPage = 58;
  constexpr uint32_t kSetupChecksum = 0x19000001;
  if (file.size() < kSetupPage + 26 || std::memcmp(file.data() + kSetupPage, "OggS", 4) != 0 ||
      (file[kSetupPage + 22] | file[kSetupPage + 23] << 8 | file[kSetupPage + 24] << 16 |
       static_cast<uint32_t>(file[kSetupPage + 25]) << 24) != kSetupChecksum)
    return 0;
  const ChunkHandle chunk(
      Mix_LoadWAV_RW(SDL_RWFromConstMem(file.data(), static_cast<int>(file.size())), 1));
  if (!chunk) return 0;
  // A block's worth of slack for the resampler.
  const double most = (header->MostSeconds * kRate + 8192) * kFrameBytes;
  if (static_cast<double>(chunk->alen) > most) __builtin_trap();
  return 0;
}
