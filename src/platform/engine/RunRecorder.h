#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "GamesStatus.h"
#include "Input.h"
#include "RunRecord.h"
#include "WatchPause.h"

class Engine;

/// Keeps the run record (see RunRecord) of the scene opened last, so that the game can keep it
/// when the battle in it reports a score; or, when a record is played, picks the run up where
/// the record starts and hears the score it reaches. Owned by the engine.
class RunRecorder {
 public:
  /// Records are kept from now on; `folder` gets the last few as files (empty: none written).
  void Enable(std::filesystem::path folder);
  /// The profile values a battle reads (the game's list): a record keeps only these, and a
  /// played record sets only these, however many it holds. Empty (the default): every value.
  void SetProfileKeys(std::vector<std::string> keys) { profileKeys_ = std::move(keys); }
  /// The run plays `record`: at the opening of its scene the engine is set as the record says.
  void Play(RunRecord record);
  bool Playing() const { return playing_.has_value(); }
  /// The engine has been set from the record being played; its frames follow.
  bool PickedUp() const { return pickedUp_; }
  /// The record's frames are playing now (picked up, not yet over).
  bool Replaying() const { return playing_ && pickedUp_ && !over_; }
  /// The record has played to its end; what follows is the player's.
  void PlayedOut() { over_ = true; }
  const RunRecord* Played() const { return playing_ ? &*playing_ : nullptr; }
  /// The pause of whoever watches the record play (the front end draws its panel).
  WatchPause& ViewerPause() { return viewerPause_; }
  const WatchPause& ViewerPause() const { return viewerPause_; }

  // The engine's.
  void SceneOpening(Engine& engine, int buildIndex);
  void FrameBegins(Engine& engine, float seconds, bool covered);
  void Answered(const std::string& of, GamesStatus status);

  /// The game: the battle of the scene opened last scored `score` on `board`. While recording,
  /// its record is made (and written); while playing, the score is kept.
  void Scored(Engine& engine, const std::string& board, int64_t score);
  /// The record of the last score while recording, compressed; empty when there is none.
  const std::vector<uint8_t>& LastRecord() const { return last_; }
  /// The file it went to, if any.
  const std::filesystem::path& LastFile() const { return lastFile_; }
  /// While playing: the first score the run reported since it was picked up.
  std::optional<int64_t> PlayedScore() const { return playedScore_; }

  /// Records kept on disk, the newest ones.
  static constexpr size_t kFilesKept = 5;

 private:
  bool Kept(const std::string& key) const;
  void Capture(Engine& engine, int buildIndex);
  void Restore(Engine& engine);

  bool enabled_ = false;
  std::vector<std::string> profileKeys_;
  std::filesystem::path folder_;
  // The record being made; none until a scene opens, and again after its score.
  std::optional<RunRecord> open_;
  Input::State seen_;
  std::vector<uint8_t> last_;
  std::filesystem::path lastFile_;
  std::optional<RunRecord> playing_;
  bool pickedUp_ = false;
  bool over_ = false;
  std::optional<int64_t> playedScore_;
  WatchPause viewerPause_;
};
