#include "SdlAudio.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "AssetCatalog.h"
#include "AudioSource.h"
#include "Log.h"
#include "OggHeader.h"
#include "SceneObject.h"
#include "WaveHeader.h"
#include "World.h"

#if defined(__unix__)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {
constexpr int kFirstChannels = 16;
// The mix's master level. SDL_mixer adds the channels with clipping and no limiter, so the
// headroom comes from here and from each sound's own peak level (tools/SoundSynth.cpp).
constexpr float kMasterLevel = 0.75f;

// Sound libraries under SDL print their own complaints to stderr when there is no device; the
// game says it once, in its own words. Holds stderr on /dev/null while it lives.
class QuietStderr {
 public:
  // Descriptor 2 is saved and then pointed at /dev/null, so output written by C libraries is
  // caught too. The flush first sends buffered text to the real stderr. If either descriptor can't
  // be had, stderr stays as it is.
  QuietStderr() {
#if defined(__unix__)
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
#endif
  }
  ~QuietStderr() {
#if defined(__unix__)
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
#endif
  }
  // A copy would restore and close the same saved descriptor twice.
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};
}  // namespace

SdlAudio::SdlAudio(const AssetCatalog& assets, Log& log) : assets_(assets), log_(log) {
#ifndef __EMSCRIPTEN__
  OpenDevice();
#endif
  // (In the browser the page's audio context costs the first frame a sixth of a second and
  // plays nothing before the player's first touch: the window opens it after that frame.)
}

SdlAudio::~SdlAudio() {
  QuietStderr quiet;
  CloseDevice();
  if (SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudio::OpenDevice() {
  std::string why;
  {
    QuietStderr quiet;
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      why = SDL_GetError();
    } else if (Mix_OpenAudio(48000, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
      why = Mix_GetError();
    }
  }
  if (!why.empty()) {
    if (!saidSilent_) log_.Info("audio: no sound device (" + why + "); the game runs silent");
    saidSilent_ = true;
    return false;
  }
  int rate = 0, channels = 0;
  Uint16 format = 0;
  Mix_QuerySpec(&rate, &format, &channels);
  const char* driver = SDL_GetCurrentAudioDriver();
  log_.Info(std::string("audio: ") + (driver ? driver : "?") + ", " + std::to_string(rate) +
            " Hz, " + std::to_string(channels) + " channels");
  Mix_Init(MIX_INIT_OGG);
  channels_ = Mix_AllocateChannels(kFirstChannels);
  freeChannels_.clear();
  for (int c = channels_ - 1; c >= 0; --c) freeChannels_.push_back(c);
  open_ = true;
  if (suspended_) Mix_Pause(-1);
#ifdef __EMSCRIPTEN__
  ahead_ = assets_.SoundNames();
  std::reverse(ahead_.begin(), ahead_.end());
#endif
  return true;
}

void SdlAudio::CloseDevice() {
  if (!open_) return;
  Mix_HaltChannel(-1);
#ifdef __EMSCRIPTEN__
  ahead_.clear();
  preparing_.clear();
  loader_.Take();
#endif
  chunks_.clear();
  Mix_CloseAudio();
  Mix_Quit();
  open_ = false;
  channels_ = 0;
  freeChannels_.clear();
  voices_.clear();
}

void SdlAudio::Reopen() {
  CloseDevice();
  OpenDevice();
}

void SdlAudio::StopAll() {
  for (auto& [source, voice] : voices_) Release(voice);
  voices_.clear();
}

void SdlAudio::DeviceAdded() {
  if (!open_) OpenDevice();
}

std::string SdlAudio::Refusal(const std::filesystem::path& file) {
  // The mixer decodes a sound whole, at once, on the game's thread.
  if (file.extension() == ".wav") {
    const auto header = WaveHeader::Read(file);
    return header ? header->Refusal() : "not a RIFF/WAVE file";
  }
  // Counted from its pages: a small file may hold hours of packets, and the mixer decodes them
  // all before the sound can play.
  if (file.extension() == ".ogg") {
    const auto header = OggHeader::Read(file);
    return header ? header->Refusal() : "not an Ogg file";
  }
  std::error_code ec;
  const uintmax_t bytes = std::filesystem::file_size(file, ec);
  if (ec) return "cannot be read: " + ec.message();
  if (bytes > WaveHeader::kMaxFileBytes)
    return std::to_string(bytes >> 20) + " MiB, more than a sound may be (" +
           std::to_string(WaveHeader::kMaxFileBytes >> 20) + " MiB)";
  return "";
}

Mix_Chunk* SdlAudio::Chunk(const std::string& name) {
  if (auto it = chunks_.find(name); it != chunks_.end()) return it->second.get();
#ifdef __EMSCRIPTEN__
  // Wanted before it is ready: made at once after all.
  if (name == preparing_) {
    preparing_.clear();
    loader_.Take();
  }
#endif
  ChunkHandle chunk;
  auto file = assets_.SoundFile(name);
  if (!file.empty()) {
    const std::string refusal = Refusal(file);
    if (!refusal.empty()) {
      log_.Error("sound " + name + ": " + refusal + "; it stays silent");
    } else if (file.extension() == ".wav") {
      // Through the slice loader, all at once: the mixer's own loader keeps its conversion's
      // work buffer with the sound, about five times the sound's size (the music: 32 MB for 6).
      SdlChunkLoader loader;
      std::string error;
      if (loader.Open(file, error)) {
        while (!loader.Step(1.0)) {
        }
        chunk = loader.Take();
        if (!chunk) error = "cannot be converted to the mixer's format";
      }
      if (!chunk) log_.Error("sound " + name + ": " + error);
    } else {
      chunk.reset(Mix_LoadWAV(file.c_str()));
      if (!chunk) log_.Error("sound " + name + ": " + Mix_GetError());
    }
  }
  return (chunks_[name] = std::move(chunk)).get();
}

// Doubles the pool when it is empty: 16 channels become 32, 31 down to 16 are pushed, and 16 is
// handed out next. Returns -1 when the mixer grants no more.
int SdlAudio::TakeChannel() {
  if (freeChannels_.empty()) {
    int more = Mix_AllocateChannels(channels_ * 2);
    for (int c = more - 1; c >= channels_; --c) freeChannels_.push_back(c);
    channels_ = more;
    if (freeChannels_.empty()) return -1;
  }
  int c = freeChannels_.back();
  freeChannels_.pop_back();
  return c;
}

void SdlAudio::Release(Voice& voice) {
  if (voice.Channel < 0) return;
  if (open_) Mix_HaltChannel(voice.Channel);
  freeChannels_.push_back(voice.Channel);
  voice.Channel = -1;
}

#ifdef __EMSCRIPTEN__
void SdlAudio::PrepareAhead(double seconds) {
  while (preparing_.empty()) {
    if (ahead_.empty()) return;
    preparing_ = ahead_.back();
    ahead_.pop_back();
    std::string error;
    // One that cannot be made in slices (not a WAV file) waits for its first play.
    if (chunks_.count(preparing_) || !loader_.Open(assets_.SoundFile(preparing_), error))
      preparing_.clear();
  }
  if (!loader_.Step(seconds)) return;
  if (ChunkHandle chunk = loader_.Take()) chunks_[preparing_] = std::move(chunk);
  preparing_.clear();
}
#endif

void SdlAudio::Sync(const World& world) {
  if (!open_) return;
#ifdef __EMSCRIPTEN__
  PrepareAhead(0.004);
#endif
  // First the voices whose source is gone: its memory may already hold a new source.
  for (auto it = voices_.begin(); it != voices_.end();) {
    const AudioSource* s = it->second.Source.Get();
    if (!s || s->Object().IsDestroyed() || (!s->IsPlaying() && !s->IsPaused())) {
      Release(it->second);
      it = voices_.erase(it);
    } else {
      ++it;
    }
  }
  for (AudioSource* s : world.Tracked<AudioSource>()) {
    const SceneObject& o = s->Object();
    if (o.IsDestroyed() || (!s->IsPlaying() && !s->IsPaused())) continue;
    auto it = voices_.find(s);
    if (it == voices_.end()) {
      // Paused before it was ever heard: nothing to hold.
      if (!s->IsPlaying()) continue;
      it = voices_.emplace(s, Voice{ComponentRef<AudioSource>(o.Ref(), s)}).first;
    }
    Voice& v = it->second;
    if (v.PlayCount != s->PlayCount()) {
      v.PlayCount = s->PlayCount();
      v.Paused = false;
      if (v.Channel < 0) v.Channel = TakeChannel();
      Mix_Chunk* chunk = s->Clip.Name.empty() ? nullptr : Chunk(s->Clip.Name);
      if (v.Channel >= 0) {
        if (chunk)
          Mix_PlayChannel(v.Channel, chunk, s->Loop ? -1 : 0);
        else
          Mix_HaltChannel(v.Channel);
        if (suspended_) Mix_Pause(v.Channel);
      }
    }
    if (v.Channel < 0) continue;
    if (s->IsPaused() && !v.Paused) {
      Mix_Pause(v.Channel);
      v.Paused = true;
    } else if (s->IsPlaying() && v.Paused) {
      if (!suspended_) Mix_Resume(v.Channel);
      v.Paused = false;
    }
    // A hidden or muted source goes on playing, unheard.
    const bool heard = !s->Mute && s->Enabled && o.ActiveInHierarchy();
    const float volume = heard ? std::clamp(s->Volume, 0.0f, 1.0f) * kMasterLevel : 0.0f;
    Mix_Volume(v.Channel, static_cast<int>(std::lround(volume * MIX_MAX_VOLUME)));
  }
}

void SdlAudio::SetSuspended(bool suspended) {
  if (suspended == suspended_) return;
  suspended_ = suspended;
  if (!open_) return;
  if (suspended) {
    Mix_Pause(-1);
    return;
  }
  for (auto& [source, voice] : voices_)
    if (voice.Channel >= 0 && !voice.Paused) Mix_Resume(voice.Channel);
}
