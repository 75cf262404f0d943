#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "GamesService.h"
#include "ScriptClass.h"
#include "Text.h"

class EngineContext;

/// The game's one gateway to the games service: sets the client up, signs the player in, opens
/// the service's leaderboard and achievement screens and reports scores and earned achievements.
/// One object for the whole run, kept across scene changes; reached through `Run(...).Instance`.
class GPServices : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<GPServices>& c);

  /// What one run of the engine keeps of its gateway.
  struct RunShared {
    /// The one GPServices of the run; none before it is created and after it is gone.
    ComponentRef<GPServices> Instance;
  };
  static RunShared& Run(EngineContext& engine);

  /// A sign-in through SignIn or the leaderboard button succeeded.
  bool ConnectedToGoogle = false;
  ObjectRef CheckSavedDataObject;
  ComponentRef<Text> CheckSavedDataText;
  /// "Progress restored from your cloud save", shown for a few seconds after a restore.
  ObjectRef RestoredNotice;

 private:
  const int32_t SceneToCheckSave = 1;
  bool SaveChecked = false;
  GamesService::SavedGame CloudData;
  float GameTime = 1.0f;
  const std::string SaveName = "CWSave";
  // Real time at which the restore notice goes.
  double noticeEnds_ = 0.0;

 public:
  std::vector<std::string> Achievements;
  std::vector<std::string> Leaderboards;

  void OnCreated() override;
  void OnStarted() override;
  /// Counts play time, and starts a cloud check on each arrival at the menu while signed in.
  void OnFrame() override;
  /// The way out of the application (the exit question's Yes, the window closed, a quit during
  /// an advertisement): a signed-in player's progress goes to the slot unless the slot has
  /// played longer, waiting a bounded time for a server so that quitting stays quick.
  void OnQuitting() override;

  /// Asks the service to sign the player in; ConnectedToGoogle follows the answer.
  void SignIn();
  void MoveGooglePopupsToBottomOfScreen();
  /// The leaderboard screen, signing in first when ConnectedToGoogle is false.
  void ShowGPLeaderboardUI();
  /// The achievement screen, signing in first when the service says the player is signed out;
  /// leaves ConnectedToGoogle as it is.
  void ShowGPAchievmentUI();
  /// Dropped while ConnectedToGoogle is false.
  void ReportToLeaderboard(int leaderboardnumber, int score);
  /// Reports the achievement of that slot as earned, signing in first if need be.
  void ReportAchievement(int achievementnumber);
  /// At a battle's start: reports again every achievement the profile holds as earned, when
  /// the player is signed in.
  void ReportEarnedAchievements();

  /// The cloud check: opens the save slot, reads it and restores the profile from it or writes
  /// the profile to it, whichever side has played longer.
  void SaveGame();

 private:
  GamesService& Games() const;
  void SaveGameOpened(GamesService::Status status, const GamesService::SavedGame& metadata);
  void CheckIfShouldSave(GamesService::Status status, const std::vector<uint8_t>& data);
  void SaveUpdate(GamesService::Status status, const GamesService::SavedGame& metadata);
  /// Commits the profile's record to the slot last opened.
  void WriteSave(bool replacingDamaged);
  /// A slot that does not hold a record that reads: the profile stays as it is, and the slot
  /// gets this device's profile.
  void RejectCloudSave(const std::string& why);
  void HideOverlay();
  /// The slot's date as the check opened it, for the log.
  std::string CloudDate() const;
  void TraceCloud(const char* action, std::optional<int64_t> cloud = std::nullopt);

 public:
  /// The whole profile as one line (see SaveRecord).
  std::string GetSaveString() const;
  /// Writes every value of the record into the profile, then hides the overlay and reloads the
  /// menu; a record that does not read changes nothing.
  void LoadSaveString(const std::string& savestring);
};
