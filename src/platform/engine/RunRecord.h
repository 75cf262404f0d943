#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "GamesStatus.h"
#include "Input.h"
#include "InputFile.h"
#include "ProfileStore.h"
#include "Time.h"

/// One scored battle, as much as a replay needs to play it again and no more: the game's
/// version and seed, the engine as it stood when the battle's scene opened (clocks, the
/// generator, the input, whether the games service was signed in), the profile's values then
/// (those the battle reads, when the game names them: RunRecorder::SetProfileKeys),
/// and every frame after it with its length, the input it saw and the games service's answers
/// it received, up to the frame the score was reported in.
///
/// On disk it is zlib-compressed JSON lines: a header, the profile, then the frames in order.
/// A frame line `{"f":0.016}` (`"n":N` for N alike, `"ad":true` for a frame under a full-screen
/// advertisement) is followed by that frame's input lines (InputFile's lines, `t` the frame's
/// end) and answers (`{"answer":"report_score","status":"success"}`); answers before the first
/// frame line came in the frame the scene opened in.
class RunRecord {
 public:
  struct Start {
    Time Clocks;
    double GameTime = 0.0;
    double FixedTime = 0.0;
    double Accumulator = 0.0;
    Input::State Pointer;
    std::string Generator;
    int64_t ClockTicks = 0;
    bool SignedIn = false;
  };
  struct Answer {
    std::string Of;
    GamesStatus Status = GamesStatus::Success;
  };
  struct Frame {
    float Seconds = 0.0f;
    /// Frames alike in length and cover with nothing in them.
    int64_t Count = 1;
    bool Covered = false;
    std::vector<InputFile::Line> Input;
    std::vector<Answer> Answers;
  };

  std::string Version;
  uint32_t Seed = 1;
  /// The build index of the scene whose opening the record starts at.
  int Scene = -1;
  /// The board the score went to, and the score the run reported.
  std::string Board;
  int64_t Score = 0;
  Start At;
  std::vector<std::pair<std::string, ProfileStore::Value>> Profile;
  std::vector<Answer> OpeningAnswers;
  std::vector<Frame> Frames;

  // What a record may hold: a battle of over an hour with touch steering fits.
  static constexpr size_t kMaxBytes = 8u << 20;
  static constexpr size_t kMaxTextBytes = 48u << 20;
  static constexpr size_t kMaxLines = 500'000;
  /// No frame of a run is longer: the window counts a longer stall as this.
  static constexpr float kMaxFrameSeconds = 0.1f;

  /// Compressed.
  std::vector<uint8_t> Encode() const;
  /// Leaves `out` alone and says what is wrong when the bytes are not a record.
  static std::optional<std::string> Decode(std::string_view bytes, RunRecord& out);
  /// The record's JSON lines, before compression.
  std::string Text() const;
  static std::optional<std::string> Parse(std::string_view text, RunRecord& out);

  /// Writes the record's profile values into `profile`.
  void SetProfile(ProfileStore& profile) const;
  static void SetValue(ProfileStore& profile, const std::string& key,
                       const ProfileStore::Value& value);

  int64_t FrameCount() const;
  /// The run time the frames cover, in seconds.
  double Seconds() const;
  /// Frame lines and input lines at their run times, as InputReplay plays them; `covered`
  /// gets one flag a frame.
  std::vector<InputFile::Line> ReplayLines(std::vector<bool>& covered) const;
  /// The status's name in a record, and back.
  static const char* StatusName(GamesStatus status);
  static std::optional<GamesStatus> StatusNamed(std::string_view name);
};
