/*
 * Builds a run record from the engine's scene, frame, answer and score events, or sets the engine
 * up from one to play. While recording, a scene opening starts a fresh record, frames and answers
 * add to it, and a score closes, encodes and files it. With a record set to play, nothing is
 * recorded: the opening of its scene restores the engine once, and the first score after that is
 * held. With no open record, frames and answers are ignored.
 */
#include "RunRecorder.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "Clock.h"
#include "Engine.h"
#include "GamesService.h"
#include "InputRecorder.h"
#include "Log.h"
#include "ProfileStore.h"

namespace fs = std::filesystem;

void RunRecorder::Enable(fs::path folder) {
  enabled_ = true;
  folder_ = std::move(folder);
}

bool RunRecorder::Kept(const std::string& key) const {
  return profileKeys_.empty() ||
         std::find(profileKeys_.begin(), profileKeys_.end(), key) != profileKeys_.end();
}

void RunRecorder::Play(RunRecord record) {
  playing_ = std::move(record);
  pickedUp_ = false;
  playedScore_.reset();
}

void RunRecorder::SceneOpening(Engine& engine, int buildIndex) {
  if (playing_) {
    if (!pickedUp_ && buildIndex == playing_->Scene) Restore(engine);
    return;
  }
  if (enabled_) Capture(engine, buildIndex);
}

void RunRecorder::Capture(Engine& engine, int buildIndex) {
  RunRecord r;
  r.Version = ROADGUNNER_VERSION;
  r.Seed = engine.Seed();
  r.Scene = buildIndex;
  r.At = engine.PickUpPoint();
  const ProfileStore& profile = engine.GetProfile();
  for (const std::string& key : profile.Keys()) {
    if (!Kept(key)) continue;
    if (auto value = profile.Get(key)) r.Profile.emplace_back(key, std::move(*value));
  }
  // The first frame's changes are taken against the same input state the record starts from, so a
  // replay that begins there ends up with the same input.
  seen_ = r.At.Pointer;
  open_ = std::move(r);
}

void RunRecorder::Restore(Engine& engine) {
  const RunRecord& r = *playing_;
  // A record written before the list, with every value, plays the same as one with the list's.
  ProfileStore& profile = engine.GetProfile();
  for (const auto& [key, value] : r.Profile)
    if (Kept(key)) RunRecord::SetValue(profile, key, value);
  engine.PickUp(r.At);
  // The answers the battle received come from the record, at the frames they came in.
  std::vector<GamesService::PlayedAnswer> answers;
  // Answers are placed by absolute frame number, at the last frame of their entry: from frame 100,
  // entries counting 3 and 1 put theirs at 103 and 104.
  int64_t frame = r.At.Clocks.FrameCount;
  for (const RunRecord::Answer& a : r.OpeningAnswers) answers.push_back({frame, a.Of, a.Status});
  for (const RunRecord::Frame& f : r.Frames) {
    frame += f.Count;
    for (const RunRecord::Answer& a : f.Answers) answers.push_back({frame, a.Of, a.Status});
  }
  engine.GetGames().PlayAnswers(r.At.SignedIn, std::move(answers));
  pickedUp_ = true;
}

void RunRecorder::FrameBegins(Engine& engine, float seconds, bool covered) {
  if (!open_) return;
  RunRecord& r = *open_;
  const double end = engine.GetTime().UnscaledTime;
  std::vector<InputFile::Line> changes;
  InputRecorder::Changes(seen_, engine.GetInput(), end, changes);
  if (!r.Frames.empty()) {
    // Three quiet frames of equal length become one entry with a count of 3. An entry holding an
    // answer takes no more frames, since a higher count would move the frame that answer is played
    // at.
    RunRecord::Frame& last = r.Frames.back();
    if (changes.empty() && last.Input.empty() && last.Answers.empty() && last.Seconds == seconds &&
        last.Covered == covered) {
      ++last.Count;
      return;
    }
  }
  // A scene played for hours without a score is no battle to keep.
  if (r.Frames.size() >= RunRecord::kMaxLines / 2) {
    open_.reset();
    return;
  }
  RunRecord::Frame f;
  f.Seconds = seconds;
  f.Covered = covered;
  f.Input = std::move(changes);
  r.Frames.push_back(std::move(f));
}

void RunRecorder::Answered(const std::string& of, GamesStatus status) {
  if (!open_) return;
  auto& to = open_->Frames.empty() ? open_->OpeningAnswers : open_->Frames.back().Answers;
  if (to.size() < 64) to.push_back({of, status});
}

void RunRecorder::Scored(Engine& engine, const std::string& board, int64_t score) {
  if (playing_) {
    if (pickedUp_ && !playedScore_) playedScore_ = score;
    return;
  }
  // Cleared before the check for an open record, so a second score in the same scene does not
  // leave the first one's record standing as its own.
  last_.clear();
  lastFile_.clear();
  if (!open_) return;
  RunRecord r = std::move(*open_);
  open_.reset();
  r.Board = board;
  r.Score = score;
  last_ = r.Encode();
  if (folder_.empty() || last_.empty()) return;
  std::error_code ec;
  fs::create_directories(folder_, ec);
  char name[64];
  std::snprintf(name, sizeof name, "run-%lld-%lld.rgrun",
                static_cast<long long>(engine.GetClock().Now().ToUtcTicks()),
                static_cast<long long>(engine.GetTime().FrameCount));
  const fs::path file = folder_ / name;
  // Written under another name and renamed once complete, so a short write or a failed close
  // leaves no .rgrun file behind.
  const fs::path part = folder_ / (std::string(name) + ".part");
  std::FILE* out = std::fopen(part.c_str(), "wb");
  const bool written = out && std::fwrite(last_.data(), 1, last_.size(), out) == last_.size();
  const bool closed = out && std::fclose(out) == 0;
  if (!written || !closed) {
    fs::remove(part, ec);
    return;
  }
  fs::rename(part, file, ec);
  if (ec) return;
  lastFile_ = file;
  // The newest few stay: the names sort by time.
  std::vector<fs::path> kept;
  for (const auto& entry : fs::directory_iterator(folder_, ec))
    if (entry.path().extension() == ".rgrun") kept.push_back(entry.path());
  std::sort(kept.begin(), kept.end());
  // With seven files, indices 0 and 1 go. Adding to i rather than subtracting from the size keeps
  // the unsigned test right when there are fewer than five.
  for (size_t i = 0; i + kFilesKept < kept.size(); ++i) fs::remove(kept[i], ec);
}
