#include "services/GPServices.h"

#include "Engine.h"
#include "Log.h"
#include "ProfileStore.h"
#include "SceneManager.h"
#include "SceneObject.h"
#include "profile/ProfileKeys.h"

ComponentRef<GPServices> GPServices::Instance;

namespace {
constexpr int kFullyEarned = 100;
constexpr int kAchievementCount = 5;

// The identifier in a slot, or null (with a log line) for a slot the scene did not fill.
const std::string* Slot(const std::vector<std::string>& ids, int slot, Log& log, const char* what) {
  if (slot >= 0 && static_cast<size_t>(slot) < ids.size()) return &ids[static_cast<size_t>(slot)];
  log.Error(std::string("CW: GPServices: ") + what + "() has no identifier in slot " +
            std::to_string(slot));
  return nullptr;
}
}  // namespace

void GPServices::Describe(ScriptClassBuilder<GPServices>& c) {
  c.Field("CheckSavedDataObject", &GPServices::CheckSavedDataObject)
      .Field("CheckSavedDataText", &GPServices::CheckSavedDataText)
      .Field("Achievements", &GPServices::Achievements)
      .Field("Leaderboards", &GPServices::Leaderboards)
      .Operation("SignIn", &GPServices::SignIn)
      .Operation("MoveGooglePopupsToBottomOfScreen", &GPServices::MoveGooglePopupsToBottomOfScreen)
      .Operation("ShowGPLeaderboardUI", &GPServices::ShowGPLeaderboardUI)
      .Operation("ShowGPAchievmentUI", &GPServices::ShowGPAchievmentUI)
      .Operation("ReportAchievement", &GPServices::ReportAchievement)
      .Operation("ReportEarnedAchievements", &GPServices::ReportEarnedAchievements);
}

GPServices::~GPServices() {
  // While this object dies it already reads as none; another live copy is left alone.
  if (!Instance) Instance = {};
}

GamesService& GPServices::Games() const { return GetEngine().GetGames(); }

void GPServices::OnCreated() {
  Instance = ComponentRef<GPServices>(Self(), this);
  GetScenes().KeepAcrossScenes(Object());
  SaveChecked = false;
  ConnectedToGoogle = false;
}

void GPServices::OnStarted() {
  if (!GetProfile().HasKey("TimePlayed")) GetProfile().SetInt("TimePlayed", 0);
  if (SceneObject* overlay = CheckSavedDataObject.Get()) overlay->SetActive(false);
  GamesService& games = Games();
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
  if (Games().IsSignedIn()) {
    Games().ShowAchievements();
    return;
  }
  Games().Authenticate([this, self = Self()](bool success) {
    if (self && success) Games().ShowAchievements();
  });
}

void GPServices::ReportToLeaderboard(int leaderboardnumber, int score) {
  if (!ConnectedToGoogle) return;
  const std::string* id = Slot(Leaderboards, leaderboardnumber, GetLog(), "ReportToLeaderboard");
  if (!id) return;
  Games().ReportScore(static_cast<int64_t>(score), *id, [](bool) {});
}

void GPServices::ReportAchievement(int achievementnumber) {
  const std::string* id = Slot(Achievements, achievementnumber, GetLog(), "ReportAchievement");
  if (!id) return;
  if (Games().IsSignedIn()) {
    Games().ReportAchievementProgress(*id, kFullyEarned, [](bool) {});
    return;
  }
  Games().Authenticate([this, self = Self(), achievement = *id](bool success) {
    if (self && success) Games().ReportAchievementProgress(achievement, kFullyEarned, [](bool) {});
  });
}

void GPServices::ReportEarnedAchievements() {
  if (!Games().IsSignedIn()) return;
  for (int i = 1; i <= kAchievementCount; ++i)
    if (GetProfile().GetInt(ProfileKeys::Indexed("Achievement", i)) == 1) ReportAchievement(i - 1);
}
