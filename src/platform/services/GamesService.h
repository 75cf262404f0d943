#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "GamesBackend.h"
#include "GamesStatus.h"
#include "ObjectRef.h"

class EngineContext;
class GamesDatabase;
class GamesWorker;
class LocalGamesBackend;
class SceneObject;

/// The platform's games service: sign-in, achievements, leaderboards and saved games, with the
/// service's own screens and pop-ups drawn over the game. Its data lives in a GamesBackend: on
/// this machine in `<folder>/games.db` (or in memory), or on a games server (`Settings::Url`).
///
/// Every answer reaches its callback on the frame loop, in the engine's "service callbacks" step
/// (right after the scene change), on a frame later than the call's; never inside the call.
/// On this machine a request takes effect in the store when it is made and its answer comes once
/// `Settings::LatencySeconds` of real (unscaled) time have passed since the call's frame began.
/// With a server, requests go out one at a time on the service's worker thread and each answer
/// comes on the first frame after it arrived; the screens open with a loading line and fill then.
/// Callbacks of answers still on their way when the client goes are dropped, never called.
///
/// Nothing works before the client is initialised with a configuration and activated: such calls
/// are refused with a log line (and a failed answer, for those that have a callback).
class GamesService {
 public:
  /// What the player (or the network) does when asked to sign in.
  enum class SignInAnswer { Accept, Decline, Offline };
  enum class PopupPosition { Top, Bottom };
  using Status = GamesStatus;
  /// Where an open reads from. This service is on the machine, so both read the same store.
  enum class DataSource { CacheOrNetwork, NetworkOnly };
  /// Which version wins when a slot changed elsewhere between an open and its commit:
  /// the one with the longer recorded play time (the commit on a tie), or always the commit.
  enum class ConflictPolicy { LongestPlaytime, MostRecentlyModified };

  struct Settings {
    SignInAnswer SignIn = SignInAnswer::Accept;
    /// Holds games.db (or, with a server, the device's credentials and the outbox); empty keeps
    /// everything in memory for the client's life.
    std::filesystem::path Folder;
    /// A games server ("http://host:port"); empty: the store on this machine.
    std::string Url;
    double LatencySeconds = 0.1;
    double PopupSeconds = 2.0;
    /// Templates of the service's screen and pop-up banner.
    std::string ScreenTemplate = "games_screen";
    std::string PopupTemplate = "games_popup";
  };

  /// What the client is set up with; made by ConfigurationBuilder.
  class Configuration {
   public:
    bool SavedGamesEnabled() const { return savedGames_; }

   private:
    friend class GamesService;
    bool savedGames_ = false;
  };
  class ConfigurationBuilder {
   public:
    ConfigurationBuilder& EnableSavedGames() {
      config_.savedGames_ = true;
      return *this;
    }
    Configuration Build() const { return config_; }

   private:
    Configuration config_;
  };

  /// A saved game as an open answers it: the slot's metadata and, while open, the right to read
  /// and commit it once. A default one is none.
  class SavedGame {
   public:
    std::string Name;
    std::string Description;
    std::optional<int64_t> PlayedTimeMs;
    /// ISO 8601 UTC; empty for a slot never committed.
    std::string ModifiedAt;
    /// Came from an open (it may have been committed and closed since).
    bool IsOpen() const { return token_ != 0; }

   private:
    friend class GamesService;
    uint64_t token_ = 0;
  };
  /// The metadata a commit changes; what is left unset keeps its value.
  struct SavedGameUpdate {
    std::optional<std::string> Description;
    std::optional<int64_t> PlayedTimeMs;
  };

  /// An achievement or leaderboard the service knows, with the name its screens show.
  struct Resource {
    Resource(std::string id, std::string name, std::string hint = {})
        : Id(std::move(id)), Name(std::move(name)), Hint(std::move(hint)) {}
    std::string Id;
    std::string Name;
    /// How an achievement is earned, shown under its name; empty for none.
    std::string Hint;
  };

  using AuthCallback = std::function<void(bool success)>;
  using ReportCallback = std::function<void(bool success)>;
  using OpenCallback = std::function<void(Status status, const SavedGame& game)>;
  using ReadCallback = std::function<void(Status status, const std::vector<uint8_t>& data)>;
  using CommitCallback = std::function<void(Status status, const SavedGame& game)>;

  static constexpr int kLeaderboardRows = 10;
  static constexpr size_t kMaxSlotBytes = 3 * 1024 * 1024;

  /// Opens the store; a damaged games.db is moved aside (the log says where) and an empty one
  /// started; a folder that cannot be used leaves the client in memory. Never throws for the store.
  GamesService(EngineContext& engine, Settings settings);
  GamesService(const GamesService&) = delete;
  GamesService& operator=(const GamesService&) = delete;
  ~GamesService();

  // Set-up.
  void Initialize(const Configuration& configuration);
  /// Makes this client the active games platform; every operation below goes to it from now on.
  void Activate();
  bool IsActive() const { return active_; }

  /// Asks the player to sign in; one answer, success or not. The first success of the run shows
  /// a "Welcome back" pop-up to a player with history here (achievements, scores, saved games).
  void Authenticate(AuthCallback done);
  /// What the player (or the network) answers to the sign-ins asked from now on.
  void SetSignInAnswer(SignInAnswer answer) { settings_.SignIn = answer; }
  /// At once: true only after a successful sign-in answer in this run.
  bool IsSignedIn() const { return active_ && signedIn_; }
  /// Where later pop-ups (and the one showing) appear.
  void SetPopupPosition(PopupPosition position);
  PopupPosition GetPopupPosition() const { return popupPosition_; }

  /// The service's screens, over the game until closed: best scores first, newest first among
  /// equal ones, the top 10 and the player's best; or every achievement with its earned state.
  /// They need a signed-in player. `leaderboardId` empty: the first the service knows.
  void ShowLeaderboard(const std::string& leaderboardId = "");
  void ShowAchievements();
  void CloseScreen();
  /// Plays a downloaded run record over the game; returns why it cannot (a line for the
  /// screen), or empty once the watch is under way.
  using RunWatcher = std::function<std::string(const std::string& record)>;
  /// Set by a front end that can play runs; without one the leaderboard offers none.
  void SetRunWatcher(RunWatcher watcher) { watcher_ = std::move(watcher); }
  /// The leaderboard screen's row `row` holds a run the server verified: fetches its record
  /// (the footer says "Loading the run..." meanwhile, or what went wrong) and hands it to the
  /// watcher.
  void WatchRow(int row);
  /// A watch is over and the player is back on the screen it started from.
  void WatchEnded();
  bool ScreenOpen() const { return static_cast<bool>(screen_); }
  /// The screen's top object, or null.
  SceneObject* Screen() const;

  /// Every report is kept; the answer tells whether it was taken.
  /// `run`: the battle's run record, sent along to a server that plays runs again.
  void ReportScore(int64_t score, const std::string& leaderboardId, ReportCallback done,
                   std::string run = {});
  /// Progress 0 to 100 (100: earned). It never goes down; the first time it reaches 100 an
  /// "Achievement unlocked" pop-up shows.
  void ReportAchievementProgress(const std::string& achievementId, int percent,
                                 ReportCallback done);

  /// Opens the slot `name` (letters, digits and "-._~", 1 to 100 of them); a slot never
  /// committed opens empty; an earlier handle of the same name is closed. Automatic conflict
  /// resolution: see ConflictPolicy.
  void OpenSavedGame(const std::string& name, DataSource source, ConflictPolicy policy,
                     OpenCallback done);
  /// The open slot's bytes (empty for a new slot).
  void ReadSavedGame(const SavedGame& game, ReadCallback done);
  /// Writes the bytes and the metadata change, and closes the handle. If the slot changed
  /// elsewhere since the open, the policy decides which version stays; the answer carries the
  /// slot's metadata as it then is.
  void CommitSavedGame(const SavedGame& game, const SavedGameUpdate& update,
                       std::vector<uint8_t> data, CommitCallback done);

  /// On the way out of the application, with no frame to come: writes `data` to the slot `name`
  /// unless the slot already holds a longer play time than `update.PlayedTimeMs` (that version
  /// stays), and answers at once, with the slot's metadata as it then is in `stored`. Needs no
  /// open. With a server it waits at most `waitSeconds` for the requests before it and its own,
  /// then gives up on what is in flight (NetworkError) so that the process can end.
  Status CommitSavedGameAtExit(const std::string& name, const SavedGameUpdate& update,
                               std::vector<uint8_t> data, double waitSeconds, SavedGame& stored);

  /// The achievements and leaderboards the service knows, in screen order.
  void SetCatalog(std::vector<Resource> achievements, std::vector<Resource> leaderboards);
  const std::vector<Resource>& AchievementCatalog() const { return achievements_; }

  /// The "service callbacks" step of the frame: delivers the answers that are due, then shows
  /// and retires pop-ups. Called by the engine.
  void Update();
  size_t PendingAnswers() const;
  /// The text of the pop-up showing, or empty.
  std::string PopupText() const;

  /// Sees every answer as it reaches its callback (a run's record keeps them).
  using AnswerObserver = std::function<void(const std::string& of, Status status)>;
  void SetAnswerObserver(AnswerObserver observer) { observer_ = std::move(observer); }
  /// An answer a recorded run received: which call's, on which frame, with what status.
  struct PlayedAnswer {
    int64_t Frame = 0;
    std::string Of;
    Status Result = Status::Success;
  };
  /// A recorded run goes on from here: signed in or not as it was, and from now on each call
  /// gets the next recorded answer of its kind on the frame that one came in, with no request
  /// made; a call the record has no answer for gets none.
  void PlayAnswers(bool signedIn, std::vector<PlayedAnswer> answers);

  /// The store on this machine, for the service's tools and tests; throws std::logic_error when
  /// the service uses a server.
  GamesDatabase& Database();
  bool Remote() const { return backend_->Remote(); }

 private:
  struct Pending {
    int64_t Frame;
    double Due;
    std::string Of;
    Status Result;
    std::function<void()> Deliver;
  };
  struct OpenSlot {
    uint64_t Token;
    std::string Name;
    ConflictPolicy Policy;
    GamesBackend::SlotState Read;
  };

  /// Refuses (with a log line) what cannot go ahead; Success otherwise.
  Status Check(const char* call, bool needsSignIn, bool needsSavedGames);
  void Queue(const std::string& of, Status result, std::function<void()> deliver);
  /// Runs `work` on the backend (at once here, on the worker for a server) and queues its answer:
  /// `deliver` gets the status `work` returned, on the frame loop.
  void Run(const std::string& of, std::function<Status(GamesBackend&)> work,
           std::function<void(Status)> deliver);
  void LogFailure(Status status);
  std::string NextRequestId();
  void TraceCall(const char* call);
  void TraceCall(const char* call, const std::string& id, int64_t value);
  std::string NowIso() const;
  const Resource* FindResource(const std::vector<Resource>& list, const std::string& id) const;
  OpenSlot* FindOpen(const SavedGame& game);
  void OpenScreen(const std::string& title, const std::vector<std::string>& rows,
                  const std::string& footer, const std::vector<bool>& watchable = {});
  void SetScreenFooter(const std::string& footer);
  void ShowPopup(const std::string& text);
  void PlacePopup();
  void UpdatePopups();

  /// In a played run: takes the recorded answer of `of` (false when there is none) and gives the
  /// frame after which it is due.
  bool TakePlayed(const std::string& of, PlayedAnswer& answer);

  EngineContext& engine_;
  Settings settings_;
  AnswerObserver observer_;
  bool played_ = false;
  std::vector<PlayedAnswer> playedAnswers_;
  std::unique_ptr<GamesBackend> backend_;
  /// The backend when it is the store on this machine.
  LocalGamesBackend* local_ = nullptr;
  std::unique_ptr<GamesWorker> worker_;
  uint64_t requests_ = 0;
  bool initialized_ = false;
  bool active_ = false;
  Configuration configuration_;
  bool signedIn_ = false;
  PopupPosition popupPosition_ = PopupPosition::Top;
  std::vector<Resource> achievements_;
  std::vector<Resource> leaderboards_;
  std::vector<Pending> pending_;
  std::vector<OpenSlot> open_;
  uint64_t nextToken_ = 1;
  ObjectRef screen_;
  RunWatcher watcher_;
  // The leaderboard on screen: its board, the footer it opened with, each row's run (empty:
  // none to watch) and whether a run is being fetched.
  std::string screenBoard_;
  std::string screenFooter_;
  std::vector<std::string> screenRuns_;
  bool fetchingRun_ = false;
  ObjectRef popup_;
  double popupEnds_ = 0.0;
  float popupMargin_ = 0.0f;
  std::vector<std::string> popupQueue_;
};
