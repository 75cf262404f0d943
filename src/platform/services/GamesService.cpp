/*
 * Takes a game's calls for sign-in, scores, achievements and saved games, checks them here, and
 * hands the accepted ones to a backend: a local database used in place, or a server used through a
 * worker. Answers with a callback are collected and delivered by Update, so they come after the
 * call has returned; the exit commit waits instead. Initialize, Activate and, for most calls,
 * Authenticate must come first. The leaderboard and achievement screens and the queue of pop-ups
 * are also kept here. With PlayAnswers, recorded answers decide when callbacks run.
 */
#include "GamesService.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "AssetCatalog.h"
#include "Clock.h"
#include "EngineContext.h"
#include "GamesDatabase.h"
#include "GamesScreen.h"
#include "GamesWorker.h"
#ifndef __EMSCRIPTEN__
#include "HttpGamesBackend.h"
#endif
#include "LocalGamesBackend.h"
#include "Log.h"
#include "RectLayout.h"
#include "SceneManager.h"
#include "SceneObject.h"
#include "Template.h"
#include "Text.h"
#include "Time.h"
#include "Trace.h"
#include "World.h"

namespace fs = std::filesystem;

namespace {

// Unscaled time is a sum of float frame lengths; an answer due "now" must not slip a frame.
constexpr double kDueSlack = 1e-9;
constexpr size_t kMaxSlotNameLength = 100;

// The word written to the trace for a status that is not a success. Failed has no case of its own
// and falls to the default.
const char* StatusName(GamesService::Status s) {
  using S = GamesService::Status;
  switch (s) {
    case S::Success:
      return "success";
    case S::NotActive:
      return "not_active";
    case S::NotSignedIn:
      return "not_signed_in";
    case S::Canceled:
      return "canceled";
    case S::NetworkError:
      return "network_error";
    case S::NotFound:
      return "not_found";
    case S::BadRequest:
      return "bad_request";
    case S::SavedGamesDisabled:
      return "saved_games_disabled";
    default:
      return "failed";
  }
}

// Ticks are 100 ns counted from 0001-01-01, so 621,355,968,000,000,000 ticks are
// 62,135,596,800,000 ms, or 719,162 whole days, which gives 1970-01-01T00:00:00.000Z. Negative
// input is raised to zero and gives the first day of year 1.
std::string IsoUtc(int64_t utcTicks) {
  constexpr int64_t kTicksPerMs = 10'000;
  constexpr int64_t kMsPerDay = 86'400'000;
  // Days from 0001-01-01 to 1970-01-01.
  constexpr int64_t kDaysBeforeUnixEpoch = 719'162;
  const int64_t ms = std::max<int64_t>(0, utcTicks) / kTicksPerMs;
  const int64_t days = ms / kMsPerDay;
  int64_t rest = ms % kMsPerDay;
  const std::chrono::year_month_day date{
      std::chrono::sys_days{std::chrono::days{days - kDaysBeforeUnixEpoch}}};
  // What is left of the day is split from the largest unit down: 45,045,678 ms gives 12 hours,
  // then 30 minutes, then 45 seconds and 678 ms, written 12:30:45.678.
  const int hour = static_cast<int>(rest / 3'600'000);
  rest %= 3'600'000;
  const int minute = static_cast<int>(rest / 60'000);
  rest %= 60'000;
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ",
                static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), hour, minute, static_cast<int>(rest / 1000),
                static_cast<int>(rest % 1000));
  return text;
}

std::string Seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", s);
  return text;
}

// "2025-03-01T12:30:00.000Z" as a screen shows it: "2025-03-01 12:30".
std::string ShortDate(const std::string& iso) {
  // The two pieces are characters 0 to 9 and 11 to 15, which leaves out the "T" at 10. Text too
  // short to hold both, such as a date alone, is returned as it is.
  if (iso.size() < 16) return iso;
  return iso.substr(0, 10) + " " + iso.substr(11, 5);
}

// One to 100 characters, each an ASCII letter, a digit or one of - . _ ~, which are the characters
// a URL can carry unescaped. The ranges are spelled out so that the locale has no say, as it would
// with isalnum.
bool ValidSlotName(const std::string& name) {
  if (name.empty() || name.size() > kMaxSlotNameLength) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
  });
}

}  // namespace

// Settles for the whole run which backend is used. With a server address there is a worker and no
// local store, and the early return leaves local_ unassigned. Otherwise the store is a file in the
// folder, or memory when no folder is given or the file cannot be opened.
GamesService::GamesService(EngineContext& engine, Settings settings)
    : engine_(engine), settings_(std::move(settings)) {
#ifndef __EMSCRIPTEN__
  // The browser build has no server client; its command line refuses --games-url.
  if (!settings_.Url.empty()) {
    backend_ = std::make_unique<HttpGamesBackend>(
        HttpGamesBackend::Settings{settings_.Url, settings_.Folder});
    worker_ = std::make_unique<GamesWorker>();
    return;
  }
#endif
  std::unique_ptr<GamesDatabase> db;
  if (!settings_.Folder.empty()) {
    const fs::path file = settings_.Folder / "games.db";
    try {
      std::error_code ec;
      fs::create_directories(settings_.Folder, ec);
      if (ec) {
        throw std::runtime_error("Cannot create the games service folder " +
                                 settings_.Folder.string() + ": " + ec.message());
      }
      std::string notice;
      db = GamesDatabase::OpenMovingDamagedAside(file, notice);
      // A notice is not a failure: the damaged file was moved aside and `db` is open, so the run
      // goes on with the file.
      if (!notice.empty()) engine_.GetLog().Error(notice);
    } catch (const std::exception& e) {
      engine_.GetLog().Error(std::string(e.what()) +
                             "; the games service keeps this run's data in memory only");
    }
  }
  // Reached without a database when there is no folder or the catch above logged why. The service
  // then works as usual, but its data ends with the run.
  if (!db) db = GamesDatabase::OpenInMemory();
  auto local = std::make_unique<LocalGamesBackend>(std::move(db), [this] { return NowIso(); });
  // A plain pointer to the object backend_ takes over on the next line, kept because Database()
  // needs the local type. It must be taken before the move empties `local`.
  local_ = local.get();
  backend_ = std::move(local);
}

// The worker goes first: a request in progress may still be using the backend.
GamesService::~GamesService() { worker_.reset(); }

// Answers still to come: those waiting in the queue for their frame and time, plus the worker's
// own count when there is one.
size_t GamesService::PendingAnswers() const {
  return pending_.size() + (worker_ ? worker_->Outstanding() : 0);
}

GamesDatabase& GamesService::Database() {
  if (!local_) throw std::logic_error("the games service uses a server; it has no local store");
  return local_->Database();
}

// Switches to playback: from here on Run does no work and takes its results from this list, and a
// second call replaces what was left of the first. The sign-in state is set directly, so calls
// that need it pass without Authenticate.
void GamesService::PlayAnswers(bool signedIn, std::vector<PlayedAnswer> answers) {
  played_ = true;
  signedIn_ = signedIn;
  playedAnswers_ = std::move(answers);
}

// Takes the first recorded answer for this kind of call and removes it, so two "read_slot" calls
// get the first and then the second one recorded. False when none is left.
bool GamesService::TakePlayed(const std::string& of, PlayedAnswer& answer) {
  auto it = std::find_if(playedAnswers_.begin(), playedAnswers_.end(),
                         [&](const PlayedAnswer& a) { return a.Of == of; });
  if (it == playedAnswers_.end()) return false;
  answer = *it;
  playedAnswers_.erase(it);
  return true;
}

// Carries out one accepted call and sees that `deliver` gets its status later, from Update.
// Playback comes first, then the worker, then the local store. `work` may run on the worker's
// thread, so it should touch only the backend and what it captured; results travel to `deliver`
// through shared pointers that both hold.
void GamesService::Run(const std::string& of, std::function<Status(GamesBackend&)> work,
                       std::function<void(Status)> deliver) {
  if (played_) {
    PlayedAnswer answer;
    // With no recorded answer the callback is not run at all.
    if (!TakePlayed(of, answer)) return;
    // Update delivers once the frame count is past this number, hence the minus one: an answer
    // recorded for frame 120 and asked for in frame 100 gets 119 and is delivered in frame 120.
    // One recorded for frame 90 gets 100 instead and comes in frame 101. The due time of -1.0
    // leaves the frame alone to decide.
    const int64_t after = std::max(answer.Frame - 1, engine_.GetTime().FrameCount);
    pending_.push_back(
        {after, -1.0, of, answer.Result,
         [result = answer.Result, deliver = std::move(deliver)] { deliver(result); }});
    return;
  }
  if (worker_) {
    // The worker's job holds this plain pointer, which stays good because the destructor ends the
    // worker before the backend goes.
    GamesBackend* backend = backend_.get();
    worker_->Post(
        of,
        [backend, work = std::move(work)](std::string& error) {
          Status result = work(*backend);
          if (result != Status::Success) error = backend->LastError();
          return result;
        },
        std::move(deliver));
    return;
  }
  // The local store is read or written now and only the answer waits, so a later call in the same
  // frame already sees this one's effect. Only Failed is logged; other refusals are left for the
  // callback to handle.
  const Status result = work(*backend_);
  if (result == Status::Failed) engine_.GetLog().Error("Games service: " + backend_->LastError());
  Queue(of, result, [result, deliver = std::move(deliver)] { deliver(result); });
}

// The clock makes ids differ between runs and the counter makes them differ within one tick.
// Callers take the id while building the work, so the id belongs to the report and not to an
// attempt at sending it.
std::string GamesService::NextRequestId() {
  return "rq" + std::to_string(engine_.GetClock().Now().ToUtcTicks()) + "-" +
         std::to_string(++requests_);
}

void GamesService::Initialize(const Configuration& configuration) {
  // Until Activate the configuration may still be replaced by another call; after it, the one in
  // use stays.
  if (active_) {
    engine_.GetLog().Error("Games service: already active; the new configuration is ignored");
    return;
  }
  configuration_ = configuration;
  initialized_ = true;
}

void GamesService::Activate() {
  if (!initialized_) {
    engine_.GetLog().Error("Games service: cannot be activated before it is initialised");
    return;
  }
  active_ = true;
}

// The common gate of the public calls. It tests activation first, then saved games, then sign-in,
// so a call that fails several tests reports the earliest. The first two are logged as mistakes in
// the game's set-up; a missing sign-in is an ordinary state and is only returned.
GamesService::Status GamesService::Check(const char* call, bool needsSignIn, bool needsSavedGames) {
  if (!active_) {
    engine_.GetLog().Error(std::string("Games service: ") + call +
                           " refused: the client is not initialised and active");
    return Status::NotActive;
  }
  if (needsSavedGames && !configuration_.savedGames_) {
    engine_.GetLog().Error(std::string("Games service: ") + call +
                           " refused: the configuration did not enable saved games");
    return Status::SavedGamesDisabled;
  }
  if (needsSignIn && !signedIn_) return Status::NotSignedIn;
  return Status::Success;
}

// Holds back an answer whose result is already known. Refused calls come here too, so a callback
// does not run inside the call that was refused.
void GamesService::Queue(const std::string& of, Status result, std::function<void()> deliver) {
  const Time& t = engine_.GetTime();
  if (played_) {
    PlayedAnswer answer;
    if (!TakePlayed(of, answer)) return;
    // In playback only the frame is taken from the recording; the result stays the one worked out
    // here, because `deliver` was built around it.
    pending_.push_back(
        {std::max(answer.Frame - 1, t.FrameCount), -1.0, of, result, std::move(deliver)});
    return;
  }
  // The current frame is stored, and Update wants a later one, so even with no latency the answer
  // waits for the next frame. With a latency of 0.5, a call made at 10.0 s is due at 10.5 s.
  pending_.push_back(
      {t.FrameCount, t.UnscaledTime + settings_.LatencySeconds, of, result, std::move(deliver)});
}

void GamesService::TraceCall(const char* call) {
  Trace& trace = engine_.GetTrace();
  if (trace.Enabled()) trace.Emit("games_service", {{"call", call}});
}

void GamesService::TraceCall(const char* call, const std::string& id, int64_t value) {
  Trace& trace = engine_.GetTrace();
  if (trace.Enabled()) trace.Emit("games_service", {{"call", call}, {"id", id}, {"value", value}});
}

std::string GamesService::NowIso() const { return IsoUtc(engine_.GetClock().Now().ToUtcTicks()); }

// Null when the id is not in the list. The pointer lasts only until SetCatalog replaces that list,
// so callers copy the name or id into the work they put off.
const GamesService::Resource* GamesService::FindResource(const std::vector<Resource>& list,
                                                         const std::string& id) const {
  auto it = std::find_if(list.begin(), list.end(), [&](const Resource& r) { return r.Id == id; });
  return it == list.end() ? nullptr : &*it;
}

void GamesService::SetCatalog(std::vector<Resource> achievements,
                              std::vector<Resource> leaderboards) {
  achievements_ = std::move(achievements);
  leaderboards_ = std::move(leaderboards);
}

// Settings can make the sign-in answer declined or offline without asking the backend. `returning`
// is shared: the work fills it in and the answer reads it later.
void GamesService::Authenticate(AuthCallback done) {
  TraceCall("sign_in");
  Status result = Check("sign-in", false, false);
  if (result == Status::Success) {
    if (settings_.SignIn == SignInAnswer::Decline) result = Status::Canceled;
    if (settings_.SignIn == SignInAnswer::Offline) result = Status::NetworkError;
  }
  // Only a player the service already knows is greeted as returning.
  auto returning = std::make_shared<bool>(false);
  auto answer = [this, returning, done = std::move(done)](Status status) {
    const bool ok = status == Status::Success;
    // Must be read before signedIn_ is set, or no sign-in would count as the first. Signing in
    // again while signed in therefore brings no second greeting.
    const bool first = ok && !signedIn_;
    // Set before the callback, so that `done` can at once make calls that need a signed-in player.
    if (ok) signedIn_ = true;
    if (done) done(ok);
    if (first && *returning) ShowPopup("Welcome back");
  };
  if (result != Status::Success) {
    Queue("sign_in", result, [result, answer = std::move(answer)] { answer(result); });
    return;
  }
  Run(
      "sign_in",
      [returning, remote = backend_->Remote()](GamesBackend& b) {
        Status s = b.SignIn(*returning);
        // A store on this machine that cannot say whether it knows the player still signs in.
        if (s == Status::Failed && !remote) {
          *returning = false;
          return Status::Success;
        }
        return s;
      },
      std::move(answer));
}

void GamesService::SetPopupPosition(PopupPosition position) {
  Trace& trace = engine_.GetTrace();
  if (trace.Enabled()) {
    trace.Emit("games_service", {{"call", "set_popup_position"},
                                 {"value", position == PopupPosition::Top ? "top" : "bottom"}});
  }
  if (Check("pop-up position", false, false) != Status::Success) return;
  popupPosition_ = position;
  // Moves a pop-up that is showing now. With none showing this does nothing, and UpdatePopups
  // places the next one by the stored position.
  PlacePopup();
}

// Refuses an id that is not in the catalog before the backend hears of it. The answer is true only
// when the backend took the report.
void GamesService::ReportScore(int64_t score, const std::string& leaderboardId, ReportCallback done,
                               std::string run) {
  TraceCall("report_score", leaderboardId, score);
  Status result = Check("score report", true, false);
  if (result == Status::Success && !FindResource(leaderboards_, leaderboardId))
    result = Status::NotFound;
  auto answer = [done = std::move(done)](Status status) {
    if (done) done(status == Status::Success);
  };
  if (result != Status::Success) {
    Queue("report_score", result, [result, answer = std::move(answer)] { answer(result); });
    return;
  }
  Run(
      "report_score",
      [leaderboardId, score, id = NextRequestId(), run = std::move(run)](GamesBackend& b) {
        return b.ReportScore(leaderboardId, score, id, run);
      },
      std::move(answer));
}

// The work sets `unlocked` when this report earned the achievement, and the answer reads it to
// decide on a pop-up. A report that succeeds without unlocking shows none.
void GamesService::ReportAchievementProgress(const std::string& achievementId, int percent,
                                             ReportCallback done) {
  TraceCall("report_achievement", achievementId, percent);
  Status result = Check("achievement report", true, false);
  const Resource* achievement = FindResource(achievements_, achievementId);
  if (result == Status::Success && !achievement) result = Status::NotFound;
  auto unlocked = std::make_shared<bool>(false);
  // Built now, because `achievement` points into the catalog, which may be replaced before the
  // answer comes. For an unknown id the text is empty and goes unused, as the status is then not a
  // success.
  const std::string notice = achievement ? "Achievement unlocked: " + achievement->Name : "";
  auto answer = [this, unlocked, notice, done = std::move(done)](Status status) {
    if (done) done(status == Status::Success);
    if (status == Status::Success && *unlocked) ShowPopup(notice);
  };
  if (result != Status::Success) {
    Queue("report_achievement", result, [result, answer = std::move(answer)] { answer(result); });
    return;
  }
  Run(
      "report_achievement",
      [achievementId, percent, unlocked, id = NextRequestId()](GamesBackend& b) {
        return b.ReportProgress(achievementId, percent, id, *unlocked);
      },
      std::move(answer));
}

// Bypasses Run and its queue. With a local store the scores are read and the screen opens within
// this call. With a server a "Loading..." screen opens first and is replaced when the answer
// comes. An empty id means the first leaderboard of the catalog.
void GamesService::ShowLeaderboard(const std::string& leaderboardId) {
  TraceCall("show_leaderboard");
  const Status status = Check("leaderboard screen", true, false);
  if (status == Status::NotSignedIn)
    engine_.GetLog().Error("Games service: the leaderboard screen needs a signed-in player");
  if (status != Status::Success) return;
  const Resource* board = leaderboardId.empty()
                              ? (leaderboards_.empty() ? nullptr : &leaderboards_.front())
                              : FindResource(leaderboards_, leaderboardId);
  if (!board) {
    engine_.GetLog().Error("Games service: no leaderboard \"" + leaderboardId + "\"");
    return;
  }
  const std::string title = board->Name;
  auto scores = std::make_shared<GamesBackend::Board>();
  auto fill = [this, title, scores, id = board->Id](Status status) {
    std::vector<std::string> rows;
    std::vector<std::string> runs;
    std::vector<bool> watchable;
    // The three lists grow together, so row i, watch button i and run i belong to the same score.
    // A row reads like "2.   1500   2025-03-01 12:30   verified", with the name after the score
    // when there is one. A row that cannot be watched keeps an empty run.
    for (const auto& s : scores->Top) {
      // A verified run that can be played here gets a watch button, which marks it as well.
      const bool watch = s.Verified && !s.Entry.empty() && watcher_ && backend_->Remote();
      rows.push_back(std::to_string(s.Rank) + ".   " + std::to_string(s.Score) + "   " +
                     (s.Name.empty() ? "" : s.Name + "   ") + ShortDate(s.At) +
                     (s.Verified && !watch ? "   verified" : ""));
      runs.push_back(watch ? s.Entry : std::string());
      watchable.push_back(watch);
    }
    // Others' rows above and "No scores yet" below would read as a contradiction.
    std::string footer = scores->Best          ? "Your best: " + std::to_string(*scores->Best)
                         : scores->Top.empty() ? "No scores yet"
                                               : "You have no score here yet";
    // A server that plays runs again ranks only what it reproduced; the player sees where
    // their own stands.
    if (scores->Best && scores->BestVerified) {
      if (*scores->BestVerified)
        footer += " (verified)";
      else if (scores->BestState == "queued")
        footer += " (being verified)";
      else
        footer += " (not verified)";
    }
    // Clearing the runs makes WatchRow refuse each row, and an empty `watchable` hides the
    // buttons.
    if (status != Status::Success) {
      footer = "The games service cannot be reached";
      runs.clear();
      watchable.clear();
    }
    OpenScreen(title, rows, footer, watchable);
    // Set only after OpenScreen, which closes the previous screen and clears both of these on the
    // way.
    screenBoard_ = id;
    screenRuns_ = std::move(runs);
  };
  auto work = [id = board->Id, scores](GamesBackend& b) {
    return b.TopScores(id, kLeaderboardRows, *scores);
  };
  if (!worker_) {
    // A local failure is logged and opens no screen, while a server failure is shown in the footer
    // of the screen that is already open.
    if (work(*backend_) != Status::Success) {
      engine_.GetLog().Error("Games service: " + backend_->LastError());
      return;
    }
    fill(Status::Success);
    return;
  }
  OpenScreen(title, {"Loading..."}, "");
  // Remembers which screen this request was made for. If the player has closed it or opened
  // another since, the references differ and the late answer is dropped.
  const ObjectRef opened = screen_;
  worker_->Post(
      "leaderboard",
      [this, work](std::string& error) {
        Status s = work(*backend_);
        if (s != Status::Success) error = backend_->LastError();
        return s;
      },
      [this, opened, fill](Status status) {
        // Closed meanwhile: the player no longer waits for it.
        if (screen_.Get() && screen_ == opened) fill(status);
      });
}

// Works like the leaderboard screen: read and shown at once from a local store, or through a
// "Loading..." screen and the worker. Rows follow the catalog's order, and the stored states only
// decide what stands beside each name.
void GamesService::ShowAchievements() {
  TraceCall("show_achievements");
  const Status status = Check("achievement screen", true, false);
  if (status == Status::NotSignedIn)
    engine_.GetLog().Error("Games service: the achievement screen needs a signed-in player");
  if (status != Status::Success) return;
  auto states = std::make_shared<std::vector<GamesBackend::AchievementState>>();
  auto fill = [this, states](Status status) {
    std::vector<std::string> rows;
    int earned = 0;
    for (const Resource& a : achievements_) {
      auto stored =
          std::find_if(states->begin(), states->end(),
                       [&](const GamesBackend::AchievementState& s) { return s.Id == a.Id; });
      // Stays for an achievement with no stored state or with zero progress. One under way shows
      // its percentage, such as "40%", and only an unlocked one counts in the footer's total.
      std::string state = "Locked";
      if (stored != states->end() && stored->Unlocked) {
        state = "Earned";
        ++earned;
      } else if (stored != states->end() && stored->Progress > 0) {
        state = std::to_string(stored->Progress) + "%";
      }
      rows.push_back(a.Name + "   " + state);
      // Under its name while the screen has the rows for it.
      if (!a.Hint.empty() && achievements_.size() * 2 <= static_cast<size_t>(kLeaderboardRows))
        rows.push_back("      " + a.Hint);
    }
    OpenScreen("Achievements", rows,
               status != Status::Success ? "The games service cannot be reached"
                                         : std::to_string(earned) + " of " +
                                               std::to_string(achievements_.size()) + " earned");
  };
  if (!worker_) {
    if (backend_->Achievements(*states) != Status::Success) {
      engine_.GetLog().Error("Games service: " + backend_->LastError());
      return;
    }
    fill(Status::Success);
    return;
  }
  OpenScreen("Achievements", {"Loading..."}, "");
  const ObjectRef opened = screen_;
  worker_->Post(
      "achievements",
      [this, states](std::string& error) {
        Status s = backend_->Achievements(*states);
        if (s != Status::Success) error = backend_->LastError();
        return s;
      },
      [this, opened, fill](Status status) {
        if (screen_.Get() && screen_ == opened) fill(status);
      });
}

// Replaces any open screen, so at most one is tracked. If the template cannot be loaded, the old
// screen is already gone and none takes its place.
void GamesService::OpenScreen(const std::string& title, const std::vector<std::string>& rows,
                              const std::string& footer, const std::vector<bool>& watchable) {
  CloseScreen();
  // Must follow CloseScreen, which clears it. It is the text WatchEnded puts back after a run has
  // been watched.
  screenFooter_ = footer;
  Template screen;
  try {
    screen = engine_.GetAssets().LoadTemplate(settings_.ScreenTemplate);
  } catch (const std::exception& e) {
    engine_.GetLog().Error(std::string("Games service: no screen: ") + e.what());
    return;
  }
  SceneObject* o = engine_.Instantiate(screen, Vector3{}, 0.0f);
  if (!o) return;
  // Keeps the screen when the game changes scenes, so it goes when CloseScreen destroys it.
  engine_.GetScenes().KeepAcrossScenes(*o);
  screen_ = o->Ref();
  if (auto* s = o->GetComponent<GamesScreen>())
    s->Fill(title, rows, footer, watchable);
  else
    engine_.GetLog().Error("Games service: the screen template has no GamesScreen script");
}

// Can be called with no screen open. It forgets all that belonged to the screen, including the
// download flag, so the next screen can fetch a run while an old download is still on its way;
// that one's answer no longer matches the open screen and is dropped.
void GamesService::CloseScreen() {
  if (SceneObject* o = screen_.Get()) engine_.GetWorld().Destroy(*o);
  screen_.Reset();
  screenBoard_.clear();
  screenFooter_.clear();
  screenRuns_.clear();
  fetchingRun_ = false;
}

// Changes only the text on show and leaves screenFooter_ alone, so that messages like "Loading the
// run..." can be undone later.
void GamesService::SetScreenFooter(const std::string& footer) {
  SceneObject* o = screen_.Get();
  if (auto* s = o ? o->GetComponent<GamesScreen>() : nullptr) s->SetFooter(footer);
}

// Fetches a row's run from the server and hands it to the watcher. A row without a run, a missing
// watcher and a click during a download are ignored without a message. The watcher returns an
// empty string when the run plays, or the reason it cannot.
void GamesService::WatchRow(int row) {
  TraceCall("watch_run");
  if (row < 0 || static_cast<size_t>(row) >= screenRuns_.size() || screenRuns_[row].empty() ||
      !watcher_ || !worker_ || fetchingRun_)
    return;
  if (Check("run download", true, false) != Status::Success) {
    SetScreenFooter("Sign in to watch runs");
    return;
  }
  fetchingRun_ = true;
  SetScreenFooter("Loading the run...");
  const ObjectRef opened = screen_;
  auto record = std::make_shared<std::string>();
  auto fetched = [this, opened, record](Status status) {
    // Closed meanwhile: the player no longer waits for it.
    if (!screen_.Get() || !(screen_ == opened)) return;
    fetchingRun_ = false;
    std::string problem;
    switch (status) {
      case Status::Success:
        problem = watcher_ ? watcher_(*record) : "The run cannot load";
        break;
      case Status::NotSignedIn:
        problem = "Sign in to watch runs";
        break;
      case Status::NotFound:
        problem = "That run is gone";
        break;
      case Status::NetworkError:
        problem = "Offline: the run cannot load";
        break;
      default:
        problem = "The run cannot load";
        break;
    }
    // After a success the loading text stays in the footer until WatchEnded restores the screen's
    // own.
    if (!problem.empty()) {
      engine_.GetLog().Error("Games service: cannot watch the run: " + problem);
      SetScreenFooter(problem);
    }
  };
  // The board and the run's entry are copied, since closing the screen clears the originals while
  // the worker may still need them.
  auto work = [board = screenBoard_, entry = screenRuns_[row], record](GamesBackend& b) {
    return b.ReadRun(board, entry, *record);
  };
  // Only a server keeps runs, and a server's calls go through the worker.
  if (!worker_) return;
  worker_->Post(
      "watch_run",
      [this, work](std::string& error) {
        Status s = work(*backend_);
        if (s != Status::Success) error = backend_->LastError();
        return s;
      },
      fetched);
}

void GamesService::WatchEnded() { SetScreenFooter(screenFooter_); }

SceneObject* GamesService::Screen() const { return screen_.Get(); }

// Null for a handle that is not open, or whose token has been used up or replaced. The pointer
// goes into open_, so it must not be kept across an insertion or an erase there.
GamesService::OpenSlot* GamesService::FindOpen(const SavedGame& game) {
  if (!game.IsOpen()) return nullptr;
  auto it = std::find_if(open_.begin(), open_.end(),
                         [&](const OpenSlot& o) { return o.Token == game.token_; });
  return it == open_.end() ? nullptr : &*it;
}

// Opens a slot and gives the game a handle whose token leads back to the state read here.
// CommitSavedGame later passes that state to the backend along with the new data. A refused call
// still answers, with a handle that has only its name.
void GamesService::OpenSavedGame(const std::string& name, DataSource source, ConflictPolicy policy,
                                 OpenCallback done) {
  // The server is the one copy: the cache and the network read the same slot.
  (void)source;
  Trace& trace = engine_.GetTrace();
  if (trace.Enabled()) trace.Emit("games_service", {{"call", "open_slot"}, {"id", name}});
  Status result = Check("saved game open", true, true);
  if (result == Status::Success && !ValidSlotName(name)) result = Status::BadRequest;
  auto state = std::make_shared<GamesBackend::SlotState>();
  // The handle: made with the call on this machine (the store is read then), with the answer
  // from a server.
  auto handle = [this, name, policy, state](Status status) {
    SavedGame game;
    game.Name = name;
    if (status != Status::Success) return game;
    game.Description = state->Description;
    game.PlayedTimeMs = state->PlayedTimeMs;
    game.ModifiedAt = state->ModifiedAt;
    // Handles left open (a check that found nothing to write) would pile up otherwise.
    std::erase_if(open_, [&](const OpenSlot& o) { return o.Name == name; });
    game.token_ = nextToken_++;
    open_.push_back({game.token_, name, policy, *state});
    return game;
  };
  if (worker_ && result == Status::Success) {
    Run(
        "open_slot", [name, state](GamesBackend& b) { return b.FindSlot(name, *state); },
        [handle, done = std::move(done)](Status status) {
          SavedGame game = handle(status);
          if (done) done(status, game);
        });
    return;
  }
  if (result == Status::Success) {
    // A local slot is read here and its handle is made in the same call; only handing it to the
    // game waits for the queue.
    result = backend_->FindSlot(name, *state);
    if (result == Status::Failed) engine_.GetLog().Error("Games service: " + backend_->LastError());
  }
  SavedGame game = handle(result);
  Queue("open_slot", result, [result, game, done = std::move(done)] {
    if (done) done(result, game);
  });
}

// Needs an open handle but does not use it up, so the same one can be read again and then
// committed. The backend is given only the slot's name.
void GamesService::ReadSavedGame(const SavedGame& game, ReadCallback done) {
  Trace& trace = engine_.GetTrace();
  if (trace.Enabled()) trace.Emit("games_service", {{"call", "read_slot"}, {"id", game.Name}});
  Status result = Check("saved game read", true, true);
  const OpenSlot* open = result == Status::Success ? FindOpen(game) : nullptr;
  if (result == Status::Success && !open) result = Status::BadRequest;
  auto data = std::make_shared<std::vector<uint8_t>>();
  auto answer = [data, done = std::move(done)](Status status) {
    if (done) done(status, *data);
  };
  if (result != Status::Success) {
    Queue("read_slot", result, [result, answer = std::move(answer)] { answer(result); });
    return;
  }
  Run(
      "read_slot", [name = open->Name, data](GamesBackend& b) { return b.ReadSlot(name, *data); },
      std::move(answer));
}

// Writes data through an open handle and answers with the details the backend reports for the
// slot. The SavedGame handed back has no token, so the game must open the slot again before its
// next commit.
void GamesService::CommitSavedGame(const SavedGame& game, const SavedGameUpdate& update,
                                   std::vector<uint8_t> data, CommitCallback done) {
  TraceCall("commit_slot", game.Name, static_cast<int64_t>(data.size()));
  Status result = Check("saved game commit", true, true);
  OpenSlot* open = result == Status::Success ? FindOpen(game) : nullptr;
  // Exactly kMaxSlotBytes is still accepted. Data over the limit gets BadRequest but does not stop
  // here: the handle was found, so it is used up below all the same.
  if (result == Status::Success && (!open || data.size() > kMaxSlotBytes))
    result = Status::BadRequest;
  auto answer = std::make_shared<GamesBackend::SlotState>();
  auto deliver = [name = game.Name, answer, done = std::move(done)](Status status) {
    SavedGame out;
    out.Name = name;
    if (status == Status::Success) {
      out.Description = answer->Description;
      out.PlayedTimeMs = answer->PlayedTimeMs;
      out.ModifiedAt = answer->ModifiedAt;
    }
    if (done) done(status, out);
  };
  // No handle was found, or an earlier check refused the call; in the second case the handle stays
  // open for another try.
  if (!open) {
    Queue("commit_slot", result, [result, deliver = std::move(deliver)] { deliver(result); });
    return;
  }
  // Copied, because the erase below removes the element `open` points to.
  const OpenSlot slot = *open;
  // A handle commits once.
  std::erase_if(open_, [&](const OpenSlot& o) { return o.Token == slot.Token; });
  if (result != Status::Success) {
    Queue("commit_slot", result, [result, deliver = std::move(deliver)] { deliver(result); });
    return;
  }
  GamesBackend::SlotUpdate change{update.Description, update.PlayedTimeMs,
                                  slot.Policy == ConflictPolicy::LongestPlaytime};
  Run(
      "commit_slot",
      [slot, change, answer, data = std::move(data)](GamesBackend& b) mutable {
        return b.CommitSlot(slot.Name, slot.Read, change, std::move(data), *answer);
      },
      std::move(deliver));
}

// Commits without a handle and returns the result directly, for a moment when no later Update can
// be counted on. A local store is written at once; with a server the call blocks for at most
// `waitSeconds`. `stored` is always reset and gets its details only on success.
GamesService::Status GamesService::CommitSavedGameAtExit(const std::string& name,
                                                         const SavedGameUpdate& update,
                                                         std::vector<uint8_t> data,
                                                         double waitSeconds, SavedGame& stored) {
  TraceCall("commit_slot_at_exit", name, static_cast<int64_t>(data.size()));
  Status result = Check("saved game commit at exit", true, true);
  if (result == Status::Success && (!ValidSlotName(name) || data.size() > kMaxSlotBytes))
    result = Status::BadRequest;
  stored = SavedGame{};
  stored.Name = name;
  auto answer = std::make_shared<GamesBackend::SlotState>();
  if (result == Status::Success) {
    // Read as absent: a slot that is there counts as changed since, so the longer play stays.
    GamesBackend::SlotUpdate change{update.Description, update.PlayedTimeMs, true};
    auto work = [name, change, answer, data = std::move(data)](GamesBackend& b) mutable {
      return b.CommitSlot(name, GamesBackend::SlotState{}, change, std::move(data), *answer);
    };
    if (!worker_) {
      result = work(*backend_);
      if (result == Status::Failed)
        engine_.GetLog().Error("Games service: " + backend_->LastError());
    } else {
      std::string error;
      const std::optional<Status> done = worker_->RunAndWait(
          [backend = backend_.get(), work = std::move(work)](std::string& why) mutable {
            Status s = work(*backend);
            if (s != Status::Success) why = backend->LastError();
            return s;
          },
          waitSeconds, error);
      // No value means the wait ran out, which is reported as a network error. A value is the
      // backend's own answer, whether good or bad.
      if (!done) {
        // What is still in flight would hold the process up to its own timeout.
        backend_->Abandon();
        engine_.GetLog().Error(
            "Games service: the saved game was not written: the games server "
            "did not answer within " +
            Seconds(waitSeconds));
        result = Status::NetworkError;
      } else {
        result = *done;
        if (result != Status::Success) engine_.GetLog().Error("Games service: " + error);
      }
    }
  }
  if (result == Status::Success) {
    stored.Description = answer->Description;
    stored.PlayedTimeMs = answer->PlayedTimeMs;
    stored.ModifiedAt = answer->ModifiedAt;
  }
  // Traced here because this answer does not pass through Update, which traces the others.
  Trace& trace = engine_.GetTrace();
  if (trace.Enabled()) {
    Trace::Fields f{
        {"call", "answer"}, {"of", "commit_slot_at_exit"}, {"ok", result == Status::Success}};
    if (result != Status::Success) f["status"] = StatusName(result);
    trace.Emit("games_service", f);
  }
  return result;
}

// Delivers what is ready: first the worker's finished calls, then the queued answers that are due,
// in the order they were queued. For each one it writes the trace, then tells the observer, then
// runs the callback.
void GamesService::Update() {
  const Time& t = engine_.GetTime();
  // Gathered first and delivered afterwards, because a callback may call the service again and add
  // to pending_, which must not change while it is being walked.
  std::vector<Pending> due;
  if (worker_) {
    for (GamesWorker::Done& d : worker_->TakeDone()) {
      // Worker errors are logged here and not on the worker's thread. Other refusals, such as
      // NotFound, go to the callback without a log line.
      if (d.Result == Status::Failed || d.Result == Status::NetworkError) {
        engine_.GetLog().Error("Games service: " + d.Error);
      }
      const Status result = d.Result;
      // Goes straight to `due`, so the latency setting is not added to the time a real server
      // took.
      due.push_back({t.FrameCount, t.UnscaledTime, d.Of, result,
                     [deliver = std::move(d.Deliver), result] { deliver(result); }});
    }
  }
  for (auto it = pending_.begin(); it != pending_.end();) {
    // Both must hold: a later frame than the call's and the due time reached. An answer queued in
    // frame 100 at 5.0 s with a latency of 0.2 comes in the first frame after 100 whose time is
    // about 5.2 s or more.
    if (it->Frame < t.FrameCount && it->Due <= t.UnscaledTime + kDueSlack) {
      due.push_back(std::move(*it));
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  Trace& trace = engine_.GetTrace();
  for (Pending& p : due) {
    if (trace.Enabled()) {
      Trace::Fields f{{"call", "answer"}, {"of", p.Of}, {"ok", p.Result == Status::Success}};
      if (p.Result != Status::Success) f["status"] = StatusName(p.Result);
      trace.Emit("games_service", f);
    }
    if (observer_) observer_(p.Of, p.Result);
    p.Deliver();
  }
  // Last, so that a pop-up queued by a callback above can appear in this same frame.
  UpdatePopups();
}

void GamesService::ShowPopup(const std::string& text) { popupQueue_.push_back(text); }

// The text of the pop-up on show, or an empty string when there is none or its template lacks the
// "Banner/Text" object or its Text component.
std::string GamesService::PopupText() const {
  SceneObject* o = popup_.Get();
  SceneObject* label = o ? o->FindChild("Banner/Text") : nullptr;
  Text* text = label ? label->GetComponent<Text>() : nullptr;
  return text ? text->Value : std::string();
}

void GamesService::PlacePopup() {
  SceneObject* o = popup_.Get();
  SceneObject* banner = o ? o->FindChild("Banner") : nullptr;
  RectLayout* layout = banner ? banner->GetComponent<RectLayout>() : nullptr;
  if (!layout) return;
  const bool top = popupPosition_ == PopupPosition::Top;
  // Anchors and pivot move to the same edge, and the offset then points inward: with a margin of
  // 20 the banner sits at -20 from the top edge or +20 from the bottom one.
  layout->AnchorMin.y = layout->AnchorMax.y = layout->Pivot.y = top ? 1.0f : 0.0f;
  layout->AnchoredPosition.y = top ? -popupMargin_ : popupMargin_;
}

// Shows queued texts one at a time. A pop-up whose time is up is removed first, so the next can
// take its place in the same call.
void GamesService::UpdatePopups() {
  const double now = engine_.GetTime().UnscaledTime;
  if (SceneObject* o = popup_.Get(); o && now + kDueSlack >= popupEnds_) {
    engine_.GetWorld().Destroy(*o);
    popup_.Reset();
  }
  if (popup_.Get() || popupQueue_.empty()) return;
  const std::string text = popupQueue_.front();
  // Taken off the queue before the template is loaded, so a template that fails costs this one
  // text and is not tried again with it in every frame.
  popupQueue_.erase(popupQueue_.begin());
  Template banner;
  try {
    banner = engine_.GetAssets().LoadTemplate(settings_.PopupTemplate);
  } catch (const std::exception& e) {
    engine_.GetLog().Error(std::string("Games service: no pop-up: ") + e.what());
    return;
  }
  SceneObject* o = engine_.Instantiate(banner, Vector3{}, 0.0f);
  if (!o) return;
  engine_.GetScenes().KeepAcrossScenes(*o);
  popup_ = o->Ref();
  popupEnds_ = now + settings_.PopupSeconds;
  if (SceneObject* label = o->FindChild("Banner/Text"); label && label->GetComponent<Text>())
    label->GetComponent<Text>()->Value = text;
  if (SceneObject* b = o->FindChild("Banner"); b && b->GetComponent<RectLayout>())
    popupMargin_ = std::abs(b->GetComponent<RectLayout>()->AnchoredPosition.y);
  PlacePopup();
}
