/*
 * Signs the player in to the games service, reports scores and achievements, counts play time and
 * keeps the profile in step with one cloud save. On arrival at the scene to check, OnFrame starts
 * a chain of callbacks: SaveGame opens the slot, SaveGameOpened reads it, and CheckIfShouldSave
 * compares play times. The longer play time wins: WriteSave commits the local profile, or
 * LoadSaveString restores the cloud's. CloudData carries the opened slot along the chain, and
 * ConnectedToGoogle decides whether it starts. OnQuitting commits once more, in a single call
 * without the chain.
 */
#include "services/GPServices.h"

#include "Clock.h"
#include "Engine.h"
#include "Log.h"
#include "ProfileStore.h"
#include "RunObjects.h"
#include "Saturating.h"
#include "SceneManager.h"
#include "SceneObject.h"
#include "Time.h"
#include "Trace.h"
#include "profile/ProfileKeys.h"
#include "profile/ProfileLimits.h"
#include "profile/SaveRecord.h"
#include "services/LoadingScreenManager.h"

namespace {
constexpr int kFullyEarned = 100;
constexpr int kAchievementCount = 5;
// How long the way out waits for a games server; the store on this machine answers at once.
constexpr double kExitWaitSeconds = 1.5;
// How long the restore notice stays, in real seconds: over the garage's reload and a moment after.
constexpr double kNoticeSeconds = 4.0;

// The identifier in a slot, or null (with a log line) for a slot the scene did not fill.
const std::string* Slot(const std::vector<std::string>& ids, int slot, Log& log, const char* what) {
  if (slot >= 0 && static_cast<size_t>(slot) < ids.size()) return &ids[static_cast<size_t>(slot)];
  log.Error(std::string("CW: GPServices: ") + what + "() has no identifier in slot " +
            std::to_string(slot));
  return nullptr;
}
}  // namespace

GPServices::RunShared& GPServices::Run(EngineContext& engine) {
  return engine.GetRunObjects().Get<RunShared>();
}

void GPServices::Describe(ScriptClassBuilder<GPServices>& c) {
  c.Field("CheckSavedDataObject", &GPServices::CheckSavedDataObject)
      .Field("CheckSavedDataText", &GPServices::CheckSavedDataText)
      .Field("RestoredNotice", &GPServices::RestoredNotice)
      .Field("Achievements", &GPServices::Achievements)
      .Field("Leaderboards", &GPServices::Leaderboards)
      .Operation("SignIn", &GPServices::SignIn)
      .Operation("MoveGooglePopupsToBottomOfScreen", &GPServices::MoveGooglePopupsToBottomOfScreen)
      .Operation("ShowGPLeaderboardUI", &GPServices::ShowGPLeaderboardUI)
      .Operation("ShowGPAchievmentUI", &GPServices::ShowGPAchievmentUI)
      .Operation("ReportAchievement", &GPServices::ReportAchievement)
      .Operation("ReportEarnedAchievements", &GPServices::ReportEarnedAchievements);
}

GamesService& GPServices::Games() const { return GetEngine().GetGames(); }

void GPServices::OnCreated() {
  Run(GetEngine()).Instance = ComponentRef<GPServices>(Self(), this);
  GetScenes().KeepAcrossScenes(Object());
  SaveChecked = false;
  ConnectedToGoogle = false;
}

void GPServices::OnStarted() {
  // Written only when missing, so the count goes on from earlier runs.
  if (!GetProfile().HasKey(ProfileKeys::TimePlayed.Name))
    ProfileKeys::TimePlayed.Set(GetProfile(), 0);
  if (SceneObject* overlay = CheckSavedDataObject.Get()) overlay->SetActive(false);
  if (SceneObject* notice = RestoredNotice.Get()) notice->SetActive(false);
  GamesService& games = Games();
  // Saved games are enabled in the configuration, which has to be in place before Activate and the
  // sign-in; the cloud save depends on it.
  games.Initialize(GamesService::ConfigurationBuilder().EnableSavedGames().Build());
  games.Activate();
  SignIn();
}

void GPServices::SignIn() {
  // The answer comes on a later frame; `self` reads as none if this object has gone by then.
  Games().Authenticate([this, self = Self()](bool success) {
    if (!self) return;
    if (success) {
      MoveGooglePopupsToBottomOfScreen();
      // OnFrame looks at this flag every frame, so an answer that comes after the arrival at the
      // scene still starts the cloud check.
      ConnectedToGoogle = true;
    } else {
      ConnectedToGoogle = false;
    }
  });
}

void GPServices::MoveGooglePopupsToBottomOfScreen() {
  Games().SetPopupPosition(GamesService::PopupPosition::Bottom);
}

void GPServices::ShowGPLeaderboardUI() {
  if (ConnectedToGoogle) {
    Games().ShowLeaderboard();
    return;
  }
  Games().Authenticate([this, self = Self()](bool success) {
    if (!self) return;
    if (success) {
      MoveGooglePopupsToBottomOfScreen();
      ConnectedToGoogle = true;
      Games().ShowLeaderboard();
    } else {
      ConnectedToGoogle = false;
    }
  });
}

void GPServices::ShowGPAchievmentUI() {
  // Goes by the service's own state and leaves ConnectedToGoogle as it was, unlike the leaderboard
  // above.
  if (Games().IsSignedIn()) {
    Games().ShowAchievements();
    return;
  }
  Games().Authenticate([this, self = Self()](bool success) {
    if (self && success) Games().ShowAchievements();
  });
}

void GPServices::ReportToLeaderboard(int leaderboardnumber, int score) {
  const std::string* id = Slot(Leaderboards, leaderboardnumber, GetLog(), "ReportToLeaderboard");
  if (!id) return;
  // The battle's record is kept whether or not the player is signed in: a replay of it hears
  // the score here too.
  RunRecorder& runs = GetEngine().GetEngine().GetRunRecorder();
  runs.Scored(GetEngine().GetEngine(), *id, score);
  if (!ConnectedToGoogle) return;
  const std::vector<uint8_t>& run = runs.LastRecord();
  // The run record's bytes go along with the score; while a record is being played, an empty
  // string goes instead.
  Games().ReportScore(
      static_cast<int64_t>(score), *id, [](bool) {},
      runs.Playing() ? std::string() : std::string(run.begin(), run.end()));
}

void GPServices::ReportAchievement(int achievementnumber) {
  const std::string* id = Slot(Achievements, achievementnumber, GetLog(), "ReportAchievement");
  if (!id) return;
  if (Games().IsSignedIn()) {
    Games().ReportAchievementProgress(*id, kFullyEarned, [](bool) {});
    return;
  }
  // The identifier is copied into the callback: `id` points into the Achievements list, and the
  // answer comes after this call has returned.
  Games().Authenticate([this, self = Self(), achievement = *id](bool success) {
    if (self && success) Games().ReportAchievementProgress(achievement, kFullyEarned, [](bool) {});
  });
}

void GPServices::ReportEarnedAchievements() {
  // Without this test, ReportAchievement would start a sign-in of its own for each earned
  // achievement. The profile counts achievements from 1 and the list from 0, so key 1 reports slot
  // 0 and key 5 slot 4.
  if (!Games().IsSignedIn()) return;
  for (int i = 1; i <= kAchievementCount; ++i)
    if (ProfileKeys::Achievement.Get(GetProfile(), i) == 1) ReportAchievement(i - 1);
}

void GPServices::OnFrame() {
  // Adds one to TimePlayed for each second of game time. GameTime is set back to 1, not raised by
  // 1, so a frame counts one second at most and the overshoot is dropped: at 0.3 s a frame, a
  // counted second takes four frames, or 1.2 s.
  GameTime -= GetTime().DeltaTime;
  if (GameTime <= 0.0f) {
    ProfileKeys::TimePlayed.Set(GetProfile(),
                                Saturating::Add(ProfileKeys::TimePlayed.Get(GetProfile()), 1));
    GameTime = 1.0f;
  }
  // Measured in unscaled time, so a paused or slowed game does not hold the notice on the screen.
  if (SceneObject* notice = RestoredNotice.Get();
      notice && notice->ActiveSelf() && GetTime().UnscaledTime >= noticeEnds_)
    notice->SetActive(false);
  if (GetScenes().ActiveBuildIndex() == SceneToCheckSave) {
    // One check per arrival: SaveChecked is set as the check starts and cleared once another scene
    // is active. Until the player is connected, the test is simply repeated on the next frame.
    if (!SaveChecked && ConnectedToGoogle) {
      if (Text* t = CheckSavedDataText.Get()) t->Value = "Checking saved data from Google Play.";
      // Shown before SaveGame runs, because SaveGame may hide it again at once when the player
      // turns out to be signed out.
      if (SceneObject* overlay = CheckSavedDataObject.Get()) overlay->SetActive(true);
      SaveChecked = true;
      SaveGame();
    }
  } else {
    SaveChecked = false;
  }
}

void GPServices::HideOverlay() {
  if (SceneObject* overlay = CheckSavedDataObject.Get()) overlay->SetActive(false);
}

void GPServices::TraceCloud(const char* action, std::optional<int64_t> cloud) {
  Trace& trace = GetTrace();
  if (!trace.Enabled()) return;
  Trace::Fields f{{"action", action}, {"local", ProfileKeys::TimePlayed.Get(GetProfile())}};
  // Left out, not sent as 0, in the steps where the cloud's play time is not given.
  if (cloud) f["cloud"] = *cloud;
  trace.Emit("cloud", f);
}

void GPServices::SaveGame() {
  if (!ConnectedToGoogle) {
    HideOverlay();
    return;
  }
  // ConnectedToGoogle only remembers the last answer. If the service has signed out since, the
  // flag is corrected here, and later arrivals start no check until a sign-in succeeds.
  if (!Games().IsSignedIn()) {
    ConnectedToGoogle = false;
    HideOverlay();
    return;
  }
  TraceCloud("open");
  // Where versions conflict, the one with the longest play time is taken, which is why both
  // commits in this class fill in PlayedTimeMs.
  Games().OpenSavedGame(
      SaveName, GamesService::DataSource::CacheOrNetwork,
      GamesService::ConflictPolicy::LongestPlaytime,
      [this, self = Self()](GamesService::Status status, const GamesService::SavedGame& metadata) {
        if (self) SaveGameOpened(status, metadata);
      });
}

void GPServices::SaveGameOpened(GamesService::Status status,
                                const GamesService::SavedGame& metadata) {
  // A slot that cannot be opened or read ends the check with the profile and the slot as they
  // were; the next arrival tries again.
  if (status != GamesService::Status::Success) {
    HideOverlay();
    return;
  }
  // Kept before the read starts: the play time check, the commit in WriteSave and the date in
  // CloudDate all take it from here.
  CloudData = metadata;
  TraceCloud("read");
  Games().ReadSavedGame(CloudData, [this, self = Self()](GamesService::Status status,
                                                         const std::vector<uint8_t>& data) {
    if (self) CheckIfShouldSave(status, data);
  });
}

// Decides which side is kept. The slot's play time, the bytes and the record's first field are
// checked first, and a failure in any of them hands over to RejectCloudSave, which overwrites the
// slot. Then the seconds are compared: 500 in the cloud against 320 here restores, 320 against 500
// saves, and equal values change nothing.
void GPServices::CheckIfShouldSave(GamesService::Status status, const std::vector<uint8_t>& data) {
  if (status != GamesService::Status::Success) {
    HideOverlay();
    return;
  }
  // A slot without data has nothing to compare or lose, so it gets the local profile.
  if (data.empty()) {
    TraceCloud("save");
    WriteSave(false);
    return;
  }
  // The slot's play time is optional, and a slot without one passes. It is in milliseconds, while
  // the record and TimePlayed count seconds.
  if (CloudData.PlayedTimeMs &&
      (*CloudData.PlayedTimeMs < 0 || *CloudData.PlayedTimeMs > ProfileLimits::kPlayTimeMaxMs)) {
    RejectCloudSave("its recorded play time is " + std::to_string(*CloudData.PlayedTimeMs) + " ms");
    return;
  }
  for (size_t i = 0; i < data.size(); ++i) {
    // The first bad byte ends the whole check, so a damaged record is rejected, and the slot
    // rewritten, once.
    if (data[i] == 0 || data[i] > 127) {
      RejectCloudSave("byte " + std::to_string(i) + " is " + std::to_string(data[i]) +
                      ", not ASCII text");
      return;
    }
  }
  const std::string record(data.begin(), data.end());
  const std::optional<int32_t> cloud = SaveRecord::PlayTime(record);
  if (!cloud) {
    RejectCloudSave("its first field, the play time, is not a whole number");
    return;
  }
  // The record's own play time, not only the slot's: a record claiming more than anyone plays
  // would win every comparison and be restored at every arrival.
  if (*cloud < 0 || int64_t{*cloud} * 1000 > ProfileLimits::kPlayTimeMaxMs) {
    RejectCloudSave("its play time is " + std::to_string(*cloud) + " s");
    return;
  }
  const int32_t local = ProfileKeys::TimePlayed.Get(GetProfile());
  if (*cloud > local) {
    if (Text* t = CheckSavedDataText.Get()) t->Value = "Loading data from Google Play.";
    TraceCloud("restore", *cloud);
    LoadSaveString(record);
  } else if (*cloud == local) {
    // The same number of seconds is taken as the same progress, so neither side is written.
    TraceCloud("equal", *cloud);
    HideOverlay();
  } else {
    TraceCloud("save", *cloud);
    WriteSave(false);
  }
}

void GPServices::WriteSave(bool replacingDamaged) {
  // RejectCloudSave has already hidden the overlay, so its text is left alone when a damaged slot
  // is replaced.
  if (!replacingDamaged) {
    if (Text* t = CheckSavedDataText.Get()) t->Value = "Saving data to Google Play.";
  }
  const std::string record = GetSaveString();
  GamesService::SavedGameUpdate update;
  update.Description = "Saved at " + GetClock().Now().ToString();
  // The slot's own play time is what two devices' commits are weighed by; a damaged slot's
  // would otherwise outlive it and win every later conflict.
  update.PlayedTimeMs = int64_t{ProfileKeys::TimePlayed.Get(GetProfile())} * 1000;
  // Commits against the slot metadata in CloudData, so SaveGameOpened must have filled it first.
  Games().CommitSavedGame(
      CloudData, update, std::vector<uint8_t>(record.begin(), record.end()),
      [this, self = Self()](GamesService::Status status, const GamesService::SavedGame& metadata) {
        if (self) SaveUpdate(status, metadata);
      });
}

void GPServices::SaveUpdate(GamesService::Status status, const GamesService::SavedGame&) {
  Trace& trace = GetTrace();
  if (trace.Enabled()) {
    trace.Emit("cloud", {{"action", "saved"},
                         {"ok", status == GamesService::Status::Success},
                         {"local", ProfileKeys::TimePlayed.Get(GetProfile())}});
  }
  // Comes down whether or not the commit succeeded; a failure shows only in the trace and leaves
  // the profile as it is.
  HideOverlay();
}

// The one way out for a cloud record that fails a check. The player is not kept waiting: the
// overlay goes first, and the local profile then replaces the slot's content whatever play time
// the slot claimed.
void GPServices::RejectCloudSave(const std::string& why) {
  GetLog().Error("CW: GPServices: the cloud save cannot be restored (" + why +
                 "); the profile is unchanged and the slot gets this device's profile");
  TraceCloud("rejected");
  HideOverlay();
  WriteSave(true);
}

std::string GPServices::GetSaveString() const { return SaveRecord::Write(GetProfile()); }

void GPServices::LoadSaveString(const std::string& savestring) {
  std::string why;
  // Only the first field has been looked at so far. Read and Check share `why`, so the log line
  // names the reason of whichever refused the record.
  const std::optional<SaveRecord::Values> values = SaveRecord::Read(savestring, why);
  // Checked whole before anything is stored: a record is restored entirely or not at all.
  if (!values || !SaveRecord::Check(*values, why)) {
    RejectCloudSave(why);
    return;
  }
  SaveRecord::Store(*values, GetProfile());
  // Logged after Store, so the seconds shown are those the profile now holds.
  GetLog().Info("cloud save: progress restored from the cloud save of " + CloudDate() +
                " (played " + std::to_string(ProfileKeys::TimePlayed.Get(GetProfile())) + " s)");
  HideOverlay();
  if (SceneObject* notice = RestoredNotice.Get()) {
    notice->SetActive(true);
    noticeEnds_ = GetTime().UnscaledTime + kNoticeSeconds;
  }
  // What the scene's objects took from the profile before the restore is out of date; loading the
  // scene afresh lets them read it again.
  LoadingScreenManager::LoadScene(GetScenes(), 1);
}

std::string GPServices::CloudDate() const {
  // "2026-01-02T10:00:00.000Z" as "2026-01-02 10:00:00 UTC".
  const std::string& at = CloudData.ModifiedAt;
  // Nineteen characters are the least that hold the date (0 to 9), the T and the time (11 to 18).
  // A text of another shape is given as it stands, and an empty one falls back to the slot's
  // description.
  if (at.size() >= 19 && at[10] == 'T') return at.substr(0, 10) + " " + at.substr(11, 8) + " UTC";
  if (!at.empty()) return at;
  return CloudData.Description.empty() ? "an unknown date" : CloudData.Description;
}

void GPServices::OnQuitting() {
  // As at each arrival at the garage: only for a signed-in player.
  if (!ConnectedToGoogle || !Games().IsSignedIn()) return;
  const std::string record = GetSaveString();
  // Read once, so the slot, the exit trace and the log lines give the same figure.
  const int32_t local = ProfileKeys::TimePlayed.Get(GetProfile());
  GamesService::SavedGameUpdate update;
  update.Description = "Saved at " + GetClock().Now().ToString();
  // Widened before multiplying: from 2,147,484 s, not quite 25 days of play, the milliseconds no
  // longer fit in 32 bits.
  update.PlayedTimeMs = int64_t{local} * 1000;
  TraceCloud("exit_save");
  GamesService::SavedGame stored;
  // The chain's callbacks need later frames, which a closing game does not have, so this call
  // returns its result directly. It names the slot by SaveName because CloudData may never have
  // been filled in this run.
  const GamesService::Status status = Games().CommitSavedGameAtExit(
      SaveName, update, std::vector<uint8_t>(record.begin(), record.end()), kExitWaitSeconds,
      stored);
  // Success does not tell whose version the slot holds. With 300 s here, 300000 ms is sent; if
  // 420000 ms comes back, the other version has stayed.
  const bool ok = status == GamesService::Status::Success;
  // The slot keeps a version that played longer (another device's); this one is not lost, it
  // is still the profile here.
  const bool kept = ok && stored.PlayedTimeMs != update.PlayedTimeMs;
  Trace& trace = GetTrace();
  if (trace.Enabled())
    trace.Emit("cloud", {{"action", "exit_saved"}, {"ok", ok}, {"kept", kept}, {"local", local}});
  if (kept) {
    GetLog().Info("cloud save: not written on the way out: the cloud save has played longer (" +
                  std::to_string(stored.PlayedTimeMs.value_or(0) / 1000) + " s against " +
                  std::to_string(local) + " s)");
  } else if (ok) {
    GetLog().Info("cloud save: written on the way out (played " + std::to_string(local) + " s)");
  }
}
