#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "ComponentRef.h"
#include "SdlChunkLoader.h"
#include "SdlDeleter.h"

class AssetCatalog;
class AudioSource;
class Log;
class World;

/// Makes the engine's audio sources heard through SDL_mixer, one mixer channel per playing
/// source. Without a sound device it stays silent and says so once in the log.
class SdlAudio {
 public:
  SdlAudio(const AssetCatalog& assets, Log& log);
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;
  ~SdlAudio();

  /// Follows every source's state: starts, restarts, pauses, resumes, stops and sets volumes.
  void Sync(const World& world);
  /// Holds every channel while the game is in the background; on return each goes on where
  /// it was, except those the game itself paused.
  void SetSuspended(bool suspended);
  /// The output device went away: closes the mixer and opens the default device again. Playing
  /// sources start over on the next Sync.
  void Reopen();
  /// Every sound stops; what still plays in the world synced next starts over.
  void StopAll();
  /// A device appeared: tries again when there was none.
  void DeviceAdded();
  bool Audible() const { return open_; }

 private:
  struct Voice {
    ComponentRef<AudioSource> Source;
    int Channel = -1;
    int PlayCount = -1;
    bool Paused = false;
  };
  bool OpenDevice();
  void CloseDevice();
  Mix_Chunk* Chunk(const std::string& name);
  /// Why the file must not reach the mixer (see WaveHeader); empty when it may.
  static std::string Refusal(const std::filesystem::path& file);
  int TakeChannel();
  void Release(Voice& voice);

  const AssetCatalog& assets_;
  Log& log_;
  bool open_ = false;
  bool saidSilent_ = false;
  bool suspended_ = false;
  int channels_ = 0;
  std::vector<int> freeChannels_;
  std::unordered_map<const AudioSource*, Voice> voices_;
  // A null chunk is a sound without a readable file: silent, and not tried again.
  std::map<std::string, ChunkHandle> chunks_;
#ifdef __EMSCRIPTEN__
  /// Makes the sounds ready ahead of their first play, for about `seconds` a frame: the first
  /// play of a long one would hold its frame for its whole conversion.
  void PrepareAhead(double seconds);
  std::vector<std::string> ahead_;  // the sounds still to prepare, the next one last
  std::string preparing_;
  SdlChunkLoader loader_;
#endif
};
