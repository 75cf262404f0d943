#include "GameRunner.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "AdsClient.h"
#include "AssetCatalog.h"
#include "Clock.h"
#include "DataFolderLock.h"
#include "Engine.h"
#include "GamesService.h"
#ifndef __EMSCRIPTEN__
#include "HttpGamesBackend.h"
#endif
#include "InputFile.h"
#include "InputRecorder.h"
#include "InputReplay.h"
#include "LoadError.h"
#include "PlatformScripts.h"
#include "PressWatch.h"
#include "ProfileStore.h"
#include "Random.h"
#include "RectLayout.h"
#include "RunRecord.h"
#include "SceneManager.h"
#include "SceneObject.h"
#include "ScriptRegistry.h"
#include "WatchedRun.h"
#include "Window.h"

namespace fs = std::filesystem;

namespace {
// The one thing a signal handler may touch.
std::atomic<bool> gStopRequested{false};
void RequestStop(int) { gStopRequested = true; }

// Whether two paths name one file, whether or not it exists yet.
bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  if (fs::equivalent(a, b, ec)) return true;
  const fs::path ca = fs::weakly_canonical(fs::absolute(a, ec), ec);
  const fs::path cb = fs::weakly_canonical(fs::absolute(b, ec), ec);
  return !ca.empty() && ca == cb;
}

// How long the way into a played record's battle may take.
constexpr int64_t kPickUpFrames = 3600;

constexpr const char* kDamagedLine =
    "The game files are damaged and the game cannot go on; reinstall the game to repair them";

// What a windowed run shows in place of a scene it could not load, until a press.
constexpr const char* kDamagedScreen = R"({"objects": [{"name": "Damaged", "components": {
    "Canvas": {"sortOrder": 1000},
    "RectLayout": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}},
  "children": [
    {"name": "Background", "components": {
      "RectLayout": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
      "Image": {"color": "#141a26", "raycastTarget": false}}},
    {"name": "Message", "components": {
      "RectLayout": {"anchorMin": [0.08, 0.3], "anchorMax": [0.92, 0.7], "size": [0, 0]},
      "Text": {"text": "The game files are damaged.\n\nReinstall the game to repair them.\nYour progress is kept.\n\nPress anywhere to quit.",
               "color": "#ffffff", "fontSize": 34, "align": "center"}}}]}]})";

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void ShowDamagedScreen(Engine& engine) {
  try {
    auto tree = engine.GetAssets().ParseScene(kDamagedScreen, "damaged.json");
    engine.GetScenes().OpenTree(tree, -1, SceneManager::LoadMode::Single);
  } catch (const LoadError& e) {
    engine.GetLog().Error(std::string("Cannot show the damaged files screen: ") + e.what());
  }
}
}  // namespace

struct GameRunner::Session {
  CommandLine Options;
  std::unique_ptr<InputReplay> Replay;
  // A played run record (--watch, --verify), its frames' cover flags and the next frame's.
  std::optional<RunRecord> Played;
  fs::path PlayedFile;
  std::vector<bool> Covered;
  size_t NextCovered = 0;
  bool WatchOver = false;
  // The data folder a verify made for itself, removed at the end.
  fs::path OwnDataDir;
  fs::path DataDir;
  fs::path ProfileFile;
  fs::path GamesFolder;
  fs::path LogFile;
  std::unique_ptr<DataFolderLock> Lock;
  ScriptRegistry Registry;
  std::unique_ptr<AssetCatalog> Assets;
  // The profile's messages wait until the log is open, and go to stderr alone once it is closed.
  std::vector<std::string> Notices;
  Log* ProfileLog = nullptr;
  std::unique_ptr<ProfileStore> Profile;
  Clock DeviceClock;
  // A recorded or replayed run keeps a device clock of its own: it starts where the recording
  // began and moves with the run's frames, so every stamp the game takes replays the same.
  bool FrameClock = false;
  std::unique_ptr<Engine> Game;
  InputRecorder Recorder;
  bool Recording = false;
  bool RecordFailed = false;
  std::unique_ptr<Window> View;
  std::unique_ptr<AutoPlayer> Bot;

  // The frame loop's.
  int ExitCode = 0;
  bool Timed = false;
  std::clock_t CpuStart = 0;
  std::chrono::steady_clock::time_point LastFrame;
  bool DamagedShown = false;
  PressWatch Player;

  // A run from the leaderboard about to be watched over the player's game, and the one being
  // watched (last: it goes first, while the assets and the window are still there).
  std::optional<RunRecord> WatchNext;
  std::unique_ptr<WatchedRun> Watching;

  // The profile outlives the engine's log.
  ~Session() { ProfileLog = nullptr; }
};

GameRunner::GameRunner(RegisterScripts registerScripts, WindowFactory windowFactory,
                       Prepare prepare, Autoplay autoplay)
    : registerScripts_(std::move(registerScripts)),
      windowFactory_(std::move(windowFactory)),
      prepare_(std::move(prepare)),
      autoplay_(std::move(autoplay)) {}

GameRunner::~GameRunner() = default;

fs::path GameRunner::DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return fs::path(xdg) / "roadgunner";
  if (const char* home = std::getenv("HOME"); home && *home)
    return fs::path(home) / ".local" / "share" / "roadgunner";
  return fs::current_path() / "roadgunner-data";
}

#ifdef __EMSCRIPTEN__
// The page (web/index.html) keeps the storage and hears of the end.
EM_JS(void, SyncBrowserStorage, (), {
  if (Module.syncSave) Module.syncSave();
});
EM_JS(void, ReportGameEnd, (int code), {
  if (Module.onGameEnd) Module.onGameEnd(code);
});
#endif

int GameRunner::Run(const std::vector<std::string>& args, const std::string& executable) {
  int code = 0;
  // The checks below name what they could not use; this is the net under the ones they miss.
  try {
    if (const auto failed = Start(args, executable)) {
      code = *failed;
    } else {
#ifdef __EMSCRIPTEN__
      // The browser's animation frames call each frame (0: at the display's rate). The call
      // never returns (1): the stack is kept as it is, the runner on it included.
      emscripten_set_main_loop_arg(&GameRunner::BrowserFrame, this, 0, 1);
#endif
      while (Step()) {
      }
      return Finish();
    }
  } catch (const fs::filesystem_error& e) {
    session_.reset();
    std::fprintf(stderr, "roadgunner: cannot use %s: %s\n", e.path1().c_str(),
                 e.code().message().c_str());
    code = 1;
  }
#ifdef __EMSCRIPTEN__
  // A start that stopped: the page shows why, as a terminal would, and keeps whatever the start
  // wrote (a damaged profile moved aside).
  SyncBrowserStorage();
  ReportGameEnd(code);
#endif
  return code;
}

#ifdef __EMSCRIPTEN__
void GameRunner::BrowserFrame(void* runner) {
  auto& self = *static_cast<GameRunner*>(runner);
  std::optional<int> exitCode;
  try {
    if (!self.Step()) exitCode = self.Finish();
  } catch (const fs::filesystem_error& e) {
    self.session_.reset();
    std::fprintf(stderr, "roadgunner: cannot use %s: %s\n", e.path1().c_str(),
                 e.code().message().c_str());
    exitCode = 1;
  }
  // The browser keeps files in memory until they are synced to its storage: after every flush
  // that wrote and every run record written (the page also syncs when it is hidden).
  const int64_t commits = self.session_ && self.session_->Profile
                              ? self.session_->Profile->TransactionCount()
                              : self.syncedCommits_ + 1;
  const fs::path run = self.session_ && self.session_->Game
                           ? self.session_->Game->GetRunRecorder().LastFile()
                           : self.syncedRun_;
  if (commits != self.syncedCommits_ || run != self.syncedRun_ || exitCode) {
    self.syncedCommits_ = commits;
    self.syncedRun_ = run;
    SyncBrowserStorage();
  }
  if (exitCode) {
    emscripten_cancel_main_loop();
    ReportGameEnd(*exitCode);
  }
}
#endif

std::optional<int> GameRunner::Start(const std::vector<std::string>& args,
                                     const std::string& executable) {
  session_ = std::make_unique<Session>();
  std::optional<int> code = ReadFlags(args);
  if (!code) code = ReadReplay();
  if (!code) code = ReadRunRecord();
  if (!code) code = OpenDataFolder();
  if (!code) code = LinkDevices();
  if (!code) code = LoadGameFiles(executable);
  if (!code) code = StartEngine();
  if (!code) code = OpenWindow();
  if (code) {
    session_.reset();
    return code;
  }
  StartFrames();
  return std::nullopt;
}

std::optional<int> GameRunner::ReadFlags(const std::vector<std::string>& args) {
  CommandLine& options = session_->Options;
  const std::string usage =
      CommandLine::Usage() + (autoplay_.GoalsHelp.empty() ? "" : autoplay_.GoalsHelp + "\n");
  std::optional<std::string> error = CommandLine::Parse(args, options);
  if (!error && options.Autoplay && !autoplay_.Start)
    error = "--autoplay: this game brings no player of its own";
  if (!error && !options.Until.empty() &&
      std::find(autoplay_.Goals.begin(), autoplay_.Goals.end(), options.Until) ==
          autoplay_.Goals.end())
    error = "--until does not know the goal \"" + options.Until + "\"";
  if (error) {
    std::fprintf(stderr, "roadgunner: %s\n%s", error->c_str(), usage.c_str());
    return 2;
  }
  if (options.Help) {
    std::fputs(usage.c_str(), stdout);
    return 0;
  }
  if (options.Version) {
    std::printf("roadgunner %s\n", ROADGUNNER_VERSION);
    return 0;
  }
  return std::nullopt;
}

std::optional<int> GameRunner::ReadRunRecord() {
  Session& s = *session_;
  CommandLine& options = s.Options;
  const fs::path file = !options.Watch.empty() ? options.Watch : options.Verify;
  if (file.empty()) return std::nullopt;
  std::string bytes;
  std::error_code ec;
  const bool regular = fs::is_regular_file(file, ec);
  const auto size = regular ? fs::file_size(file, ec) : 0;
  if (!regular || ec) {
    std::fprintf(stderr, "roadgunner: %s: cannot be read\n", file.c_str());
    return 2;
  }
  if (size > RunRecord::kMaxBytes) {
    std::fprintf(stderr, "roadgunner: %s: larger than a run record can be\n", file.c_str());
    return 2;
  }
  if (std::FILE* in = std::fopen(file.c_str(), "rb")) {
    bytes.resize(static_cast<size_t>(size));
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), in);
    std::fclose(in);
    bytes.resize(got);
  }
  RunRecord record;
  if (auto error = RunRecord::Decode(bytes, record)) {
    std::fprintf(stderr, "roadgunner: %s: %s\n", file.c_str(), error->c_str());
    return 2;
  }
  if (record.Version != ROADGUNNER_VERSION) {
    std::fprintf(stderr, "roadgunner: %s: a run of version %s; this is version %s\n", file.c_str(),
                 record.Version.c_str(), ROADGUNNER_VERSION);
    return 5;
  }
  if (Random check; !check.LoadState(record.At.Generator)) {
    std::fprintf(stderr, "roadgunner: %s: the generator's state does not read\n", file.c_str());
    return 2;
  }
  options.Seed = record.Seed;
  s.Covered.clear();
  s.PlayedFile = file;
  s.Played = std::move(record);
  return std::nullopt;
}

std::optional<int> GameRunner::ReadReplay() {
  // Read first: a bad line stops the run before it touches anything.
  const fs::path& file = session_->Options.Replay;
  if (file.empty()) return std::nullopt;
  std::vector<InputFile::Line> lines;
  if (auto error = InputFile::Read(file, lines)) {
    std::fprintf(stderr, "roadgunner: %s\n", error->c_str());
    return 2;
  }
  session_->Replay = std::make_unique<InputReplay>(std::move(lines), file.string());
  return std::nullopt;
}

std::optional<int> GameRunner::OpenDataFolder() {
  Session& s = *session_;
  const CommandLine& options = s.Options;
  s.DataDir = options.DataDir.empty() ? DefaultDataDir() : options.DataDir;
  std::error_code ec;
  // A played record sets the profile to its own values: without --data-dir it plays in a folder
  // of its own, so that the player's profile stays out of it.
  if ((!options.Verify.empty() || !options.Watch.empty()) && options.DataDir.empty()) {
    std::string pattern = (fs::temp_directory_path(ec) / "roadgunner-verify-XXXXXX").string();
    if (!ec && mkdtemp(pattern.data())) {
      s.DataDir = s.OwnDataDir = pattern;
    } else {
      std::fprintf(stderr, "roadgunner: cannot make a data folder for the record's run\n");
      return 1;
    }
  }
  fs::create_directories(s.DataDir, ec);
  const fs::file_status status = fs::status(s.DataDir, ec);
  if (!ec && !fs::is_directory(status)) ec = std::make_error_code(std::errc::not_a_directory);
  if (ec) {
    std::fprintf(stderr, "roadgunner: cannot use the data folder %s: %s\n", s.DataDir.c_str(),
                 ec.message().c_str());
    return 1;
  }
  s.ProfileFile = s.DataDir / "profile.db";
  s.GamesFolder = options.GamesDir.empty() ? s.DataDir / "games-service" : options.GamesDir;
  s.LogFile = options.LogFile.empty() ? s.DataDir / "roadgunner.log" : options.LogFile;
  if (auto code = CheckOutputs()) return code;

  DataFolderLock::Outcome locked = DataFolderLock::Outcome::Failed;
  std::string lockError;
  s.Lock = DataFolderLock::Take(s.DataDir, locked, lockError);
  if (locked == DataFolderLock::Outcome::Busy) {
    Log busy;
    busy.OpenFile(s.LogFile);
    busy.Error("roadgunner: the game is already running with the data folder " +
               s.DataDir.string());
    return 1;
  }
  if (!s.Lock) {
    std::fprintf(stderr, "roadgunner: cannot write in the data folder %s: %s\n", s.DataDir.c_str(),
                 lockError.c_str());
    return 1;
  }
  return std::nullopt;
}

std::optional<int> GameRunner::LinkDevices() {
  const CommandLine& options = session_->Options;
  if (!options.GamesLink && options.GamesJoin.empty()) return std::nullopt;
#ifdef __EMSCRIPTEN__
  return 2;  // not reached: the browser build's command line has no --games-url
#else
  HttpGamesBackend server({options.GamesUrl, session_->GamesFolder});
  if (options.GamesLink) {
    std::string code;
    if (server.LinkCode(code) != GamesStatus::Success) {
      std::fprintf(stderr, "roadgunner: --games-link: %s\n", server.LastError().c_str());
      return 1;
    }
    std::printf("Link code: %s (one use, for 10 minutes). On the other device: --games-join %s\n",
                code.c_str(), code.c_str());
    return 0;
  }
  if (server.Join(options.GamesJoin) != GamesStatus::Success) {
    std::fprintf(stderr, "roadgunner: --games-join: %s\n", server.LastError().c_str());
    return 1;
  }
  std::printf("Joined: this data folder now plays on the linked account\n");
  return 0;
#endif
}

std::optional<int> GameRunner::CheckOutputs() const {
  // An output pointed at a store would truncate the player's progress.
  const Session& s = *session_;
  const std::pair<fs::path, const char*> stores[] = {
      {s.ProfileFile, "the profile database"},
      {s.GamesFolder / "games.db", "the games service's database"},
      {DataFolderLock::LockFile(s.DataDir), "the data folder's lock"}};
  const std::pair<const fs::path*, const char*> outputs[] = {
      {&s.Options.LogFile, "--log-file"},
      {&s.Options.TraceFile, "--trace"},
      {&s.Options.Record, "--record"},
      {&s.Options.Screenshot, "--screenshot"}};
  // Two outputs on one file would truncate or interleave each other; the log counts as one.
  const fs::path* log = &s.LogFile;
  for (const auto& [output, flag] : outputs) {
    if (output->empty() || output == &s.Options.LogFile) continue;
    if (SameFile(*output, *log)) {
      std::fprintf(stderr, "roadgunner: %s %s is the log; choose another file\n", flag,
                   output->c_str());
      return 2;
    }
    for (const auto& [other, otherFlag] : outputs) {
      if (other == output || other->empty() || !SameFile(*output, *other)) continue;
      std::fprintf(stderr, "roadgunner: %s and %s are one file, %s; choose two\n", otherFlag, flag,
                   output->c_str());
      return 2;
    }
  }
  for (const auto& [output, flag] : outputs) {
    if (output->empty()) continue;
    for (const auto& [store, what] : stores) {
      for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        if (!SameFile(*output, fs::path(store.string() + suffix))) continue;
        std::fprintf(stderr, "roadgunner: %s %s is %s%s; choose another file\n", flag,
                     output->c_str(), what, *suffix ? " (one of its files)" : "");
        return 2;
      }
    }
  }
  return std::nullopt;
}

std::optional<int> GameRunner::LoadGameFiles(const std::string& executable) {
  Session& s = *session_;
  RegisterPlatformScripts(s.Registry);
  registerScripts_(s.Registry);
  try {
    s.Assets = std::make_unique<AssetCatalog>(AssetCatalog::Locate(s.Options.Assets, executable),
                                              s.Registry);
  } catch (const LoadError& e) {
    std::fprintf(stderr, "roadgunner: %s\n", e.what());
    return 1;
  }
  try {
    s.Profile = ProfileStore::Open(s.ProfileFile, [&s](const std::string& m) {
      if (s.ProfileLog)
        s.ProfileLog->Error(m);
      else if (s.Notices.size() < 100)
        s.Notices.push_back(m);
      else
        std::fprintf(stderr, "%s\n", m.c_str());
    });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "roadgunner: %s\n", e.what());
    return 1;
  }
  return std::nullopt;
}

std::optional<int> GameRunner::StartEngine() {
  Session& s = *session_;
  const CommandLine& options = s.Options;
  s.FrameClock = s.Replay || !options.Record.empty() || s.Played;
  if (s.FrameClock) {
    s.DeviceClock.SetUtcNow(s.Replay && s.Replay->StartClock() ? *s.Replay->StartClock()
                                                               : s.DeviceClock.Now().ToUtcTicks());
  }
  // A window's background loads finish when they finish; a recorded or replayed one waits for
  // them like a headless run, so that the frames they land in replay too.
  const bool deterministic = options.Headless || s.Replay || !options.Record.empty() || s.Played;
  s.Game = std::make_unique<Engine>(*s.Assets, *s.Profile, s.DeviceClock,
                                    Engine::Settings{options.Seed, deterministic});
  Log& log = s.Game->GetLog();
  if (!log.OpenFile(s.LogFile)) return 1;
  log.Header(ROADGUNNER_VERSION, s.DataDir);
  for (const auto& n : s.Notices) log.Error(n);
  s.Notices.clear();
  s.ProfileLog = &log;
  if (!options.TraceFile.empty() && !s.Game->GetTrace().Open(options.TraceFile)) {
    std::fprintf(stderr, "roadgunner: cannot write the trace file %s: %s\n",
                 options.TraceFile.c_str(), std::strerror(errno));
    return 1;
  }
  s.Recording = !options.Record.empty();
  if (s.Recording && (!s.Recorder.Open(options.Record) ||
                      !s.Recorder.WriteClock(s.DeviceClock.Now().ToUtcTicks()))) {
    std::fprintf(stderr, "roadgunner: cannot write the input file %s\n", options.Record.c_str());
    return 1;
  }
  StartServices();
  RunRecorder& runs = s.Game->GetRunRecorder();
  if (s.Played) {
    // The way into the battle reads the record's profile too (its mode and level).
    s.Played->SetProfile(*s.Profile);
    runs.Play(*s.Played);
  } else {
    runs.Enable(s.DataDir / "runs");
#ifndef __EMSCRIPTEN__
    s.Game->GetGames().SetRunWatcher(
        [this](const std::string& record) { return OfferWatch(record); });
#endif
  }
  return std::nullopt;
}

std::string GameRunner::OfferWatch(const std::string& bytes) {
  Session& s = *session_;
  RunRecord record;
  std::string detail;
  const std::string problem = WatchedRun::Read(bytes, record, detail);
  if (!problem.empty()) {
    s.Game->GetLog().Error("the run to watch: " + detail);
    return problem;
  }
  s.WatchNext = std::move(record);
  return {};
}

void GameRunner::StartWatch() {
  Session& s = *session_;
  RunRecord record = std::move(*s.WatchNext);
  s.WatchNext.reset();
  s.Game->GetLog().Info("watching a run of " + std::to_string(record.Score) + " from the board");
  s.Watching = std::make_unique<WatchedRun>(record, *s.Assets, [this](Engine& watched) {
    if (prepare_) prepare_(watched, CommandLine());
  });
}

void GameRunner::WatchFrame(float dt) {
  Session& s = *session_;
  Engine& player = *s.Game;
  WatchedRun& watch = *s.Watching;
  Input& input = player.GetInput();
  const bool showing = watch.Showing();
  const double runAt = watch.RunSeconds();
  const WatchPause::Action action = watch.Frame(dt, input.GetState(), s.View.get());
  if (action == WatchPause::Action::Pause || action == WatchPause::Action::Resume) {
    char line[96];
    std::snprintf(line, sizeof line, "watch %s at %.2f s of the run",
                  action == WatchPause::Action::Pause ? "paused" : "resumed", runAt);
    player.GetLog().Info(line);
  }
  // The viewer's input was the watch's: the player's screen under it sees none.
  input.SetState({});
  if (s.View && watch.Showing() != showing) s.View->Silence();
  if (watch.Over()) {
    EndWatch();
    return;
  }
  // The player's game goes on under the watch, unseen once the run shows; until then its
  // screen says the run loads.
  player.SetFrontEnd(watch.Showing() ? nullptr : s.View.get());
}

void GameRunner::EndWatch() {
  Session& s = *session_;
  const WatchedRun& watch = *s.Watching;
  const std::optional<int64_t> score = watch.Score();
  const int64_t recorded = watch.Record().Score;
  std::string line = "left a watched run before its end";
  if (score) {
    line = "watched a run to its end: score " + std::to_string(*score) +
           (*score == recorded && watch.ScoredAtEnd()
                ? ", as recorded"
                : ", recorded " + std::to_string(recorded) +
                      (watch.ScoredAtEnd() ? "" : " at the record's end"));
  }
  s.Game->GetLog().Info(line);
  if (s.View) s.View->Silence();
  s.Watching.reset();
  s.Game->SetFrontEnd(s.View.get());
  s.Game->GetGames().WatchEnded();
}

bool GameRunner::ViewerPaused() {
  Session& s = *session_;
  Engine& engine = *s.Game;
  RunRecorder& runs = engine.GetRunRecorder();
  std::optional<Rect> pauseButton;
  if (SceneObject* o = engine.GetScenes().FindByPath("Canvas/TopBar/PauseButton");
      o && o->ActiveInHierarchy() && o->GetComponent<RectLayout>())
    pauseButton = o->GetComponent<RectLayout>()->ScreenRect();
  // The window wrote the viewer's input where the record's goes; the record's replaces it below.
  WatchPause& pause = runs.ViewerPause();
  if (pause.Feed(engine.GetInput().GetState(), pauseButton) == WatchPause::Action::Leave) {
    // Left: the game is the viewer's from here, as at the record's end.
    pause.SetPaused(false);
    s.Replay.reset();
    s.WatchOver = true;
    runs.PlayedOut();
    return false;
  }
  if (!pause.Paused()) return false;
  if (s.View) s.View->Present(engine);
  return true;
}

void GameRunner::StartServices() {
  Session& s = *session_;
  GamesService::Settings games;
  if (s.Options.GamesSignIn == "decline") games.SignIn = GamesService::SignInAnswer::Decline;
  if (s.Options.GamesSignIn == "offline") games.SignIn = GamesService::SignInAnswer::Offline;
  games.Folder = s.GamesFolder;
  games.Url = s.Options.GamesUrl;
  s.Game->SetGames(std::make_unique<GamesService>(*s.Game, games));
  AdsClient::Settings ads;
  const std::string mode = s.Options.AdsMode();
  if (mode == "nofill") ads.Mode = AdsClient::Fill::NoFill;
  if (mode == "slow") ads.Mode = AdsClient::Fill::Slow;
  if (mode == "off") ads.Mode = AdsClient::Fill::Off;

  s.Game->SetAds(std::make_unique<AdsClient>(*s.Game, ads));
}

std::optional<int> GameRunner::OpenWindow() {
  Session& s = *session_;
  Engine& engine = *s.Game;
  if (s.Options.Headless) {
    engine.GetLog().Info("video: none, audio: none (headless)");
    if (s.Options.Ads.empty() && s.Options.AdsMode() == "off")
      engine.GetLog().Info(
          "ads: off, as in every headless run with no one to press (--ads fill "
          "shows them)");
  } else {
    std::string error = "this build has no window support";
    if (windowFactory_) s.View = windowFactory_(s.Options, engine, error);
    if (!s.View) {
      std::fprintf(stderr, "roadgunner: no window: %s (use --headless)\n", error.c_str());
      return 1;
    }
    engine.SetFrontEnd(s.View.get());
  }
  if (prepare_) prepare_(engine, s.Options);
  if (s.Options.Autoplay) s.Bot = autoplay_.Start(engine, s.Options);
  return std::nullopt;
}

void GameRunner::StartFrames() {
  Session& s = *session_;
  std::signal(SIGINT, RequestStop);
  std::signal(SIGTERM, RequestStop);
  s.Game->GetScenes().LoadScene(0);
  // The bot's summary tells what its frames cost.
  s.Timed = s.Options.Stats || s.Bot;
  if (s.Timed) s.Game->GetFrameStats().KeepWholeRun();
  // The whole process's, every thread of it: a renderer's own threads count too.
  s.CpuStart = std::clock();
  s.LastFrame = std::chrono::steady_clock::now();
}

bool GameRunner::ReachedEnd() const {
  const Session& s = *session_;
  const Time& time = s.Game->GetTime();
  if (s.Options.Frames && time.FrameCount >= *s.Options.Frames) return true;
  if (s.Options.Seconds && time.UnscaledTime + 1e-9 >= *s.Options.Seconds) return true;
  if (s.Replay && s.Replay->RecordingOver() && s.Options.Watch.empty()) return true;
  // A verify is done once the score is in: a record holds nothing after it.
  if (!s.Options.Verify.empty() && s.Game->GetRunRecorder().PlayedScore()) return true;
  // A record whose scene never opens has nothing to play.
  if (s.Played && !s.Game->GetRunRecorder().PickedUp() && time.FrameCount > kPickUpFrames)
    return true;
  if (s.Bot && s.Bot->Finished()) return true;
  return s.Game->GetApp().QuitRequested() || gStopRequested.load();
}

// A scene the game needs that cannot load ends the run: there is nothing to play after it.
bool GameRunner::Damaged() const { return !session_->Game->GetScenes().LoadFailure().empty(); }

bool GameRunner::Step() {
  if (ReachedEnd()) return false;
  return session_->Options.Headless ? HeadlessFrame() : WindowFrame();
}

bool GameRunner::HeadlessFrame() {
  Session& s = *session_;
  if (Damaged()) return false;
  if (s.Timed) s.Game->GetFrameStats().FrameStarted(SteadySeconds());
  return RunFrame(1.0f / static_cast<float>(s.Options.Fps));
}

bool GameRunner::WindowFrame() {
  using SteadyClock = std::chrono::steady_clock;
  Session& s = *session_;
  Engine& engine = *s.Game;
  if (!s.View->PollEvents(engine)) return false;
  if (s.DamagedShown && (engine.GetInput().PointerPressed() || engine.GetInput().BackHeld()))
    return false;
  if (s.Bot && s.Player.Pressed(engine.GetInput())) s.Bot->PlayerPressed(engine);
  if (s.View->Suspended()) {
    // In the background: no frames, and the pause does not count as play time. A phone may end
    // a game in the background without a word, so what changed is saved now. The run's time
    // stands still meanwhile: a failed save is tried again once the frames are back.
    s.Profile->FlushNow(engine.GetTime().UnscaledTime);
#ifndef __EMSCRIPTEN__
    // (A browser stops the animation frames of a hidden page itself; a sleep would block it.)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
#endif
    s.LastFrame = SteadyClock::now();
    return true;
  }
  const auto now = SteadyClock::now();
  // A long stall (a debugger, a dragged window) is one slow frame, not a jump.
  const float dt = std::min(0.1f, std::chrono::duration<float>(now - s.LastFrame).count());
  s.LastFrame = now;
  engine.GetFrameStats().FrameStarted(
      std::chrono::duration<double>(now.time_since_epoch()).count());
  if (!RunFrame(dt)) return false;
  if (Damaged() && !s.DamagedShown) {
    ShowDamagedScreen(engine);
    s.DamagedShown = true;
  }
  s.View->Pace(engine.GetApp().TargetFrameRate());
  return true;
}

bool GameRunner::RunFrame(float dt) {
  Session& s = *session_;
  Engine& engine = *s.Game;
  if (s.WatchNext) StartWatch();
  // The bot writes the input as the window would; a replay goes over it, and the recording
  // takes what the frame will see.
  if (s.Bot) s.Bot->BeforeFrame(engine);
  // A watched run goes on from its end in the player's hands: the game over, the menu.
  if (s.Played && s.Replay && s.Replay->RecordingOver()) {
    s.Replay.reset();
    s.WatchOver = true;
    engine.GetRunRecorder().PlayedOut();
  }
  if (s.Played && !s.Replay && !s.WatchOver && engine.GetRunRecorder().PickedUp()) {
    s.Replay =
        std::make_unique<InputReplay>(s.Played->ReplayLines(s.Covered), s.PlayedFile.string());
    s.Replay->StartFrom(s.Played->At.Pointer);
  }
  if (s.Played && s.Replay && !s.Options.Watch.empty() && ViewerPaused()) return true;
  if (s.Played && s.Replay) {
    if (s.NextCovered < s.Covered.size() && s.Covered[s.NextCovered]) engine.CoverNextFrame();
    ++s.NextCovered;
  }
  if (s.Replay) dt = s.Replay->NextFrameSeconds(dt);
  const double end = engine.GetTime().UnscaledTime + static_cast<double>(std::max(0.0f, dt));
  if (s.Replay) {
    if (auto error = s.Replay->Apply(engine, end)) {
      engine.GetLog().Error(*error);
      s.ExitCode = 3;
      return false;
    }
  }
  if (s.Recording && !s.Recorder.Capture(engine.GetInput(), end, dt)) {
    engine.GetLog().Error("cannot write the input file " + s.Options.Record.string() +
                          "; recording stops");
    s.Recording = false;
    s.RecordFailed = true;
  }
  if (s.Watching) WatchFrame(dt);
  engine.Frame(dt);
  // The frame's own length: a played record sets the clocks part way through a frame.
  if (s.FrameClock)
    s.DeviceClock.Advance(TimeSpan::FromSeconds(engine.GetTime().UnscaledDeltaTime));
  return true;
}

int GameRunner::Finish() {
  Session& s = *session_;
  if (s.Watching) {
    if (s.View) s.View->Silence();
    s.Watching.reset();
  }
  LogSummary();
  int code = s.ExitCode;
  if (Damaged()) {
    s.Game->GetLog().Error(kDamagedLine);
    code = 1;
  }
  // A run whose log, trace or recording is incomplete did not do what it was asked.
  if (code == 0 &&
      (s.Game->GetLog().WriteFailed() || s.Game->GetTrace().WriteFailed() || s.RecordFailed)) {
    std::fprintf(stderr, "roadgunner: the run's %s could not be written in full\n",
                 s.RecordFailed                     ? "input file"
                 : s.Game->GetTrace().WriteFailed() ? "trace"
                                                    : "log");
    code = 1;
  }
  if (code == 0 && s.Played) code = ReportPlayed();
  s.Game->Shutdown();
  if (!SaveLastTime()) code = 1;
  s.Game->SetFrontEnd(nullptr);
  const fs::path own = s.OwnDataDir;
  session_.reset();
  if (!own.empty()) {
    std::error_code ec;
    fs::remove_all(own, ec);
  }
  return code;
}

int GameRunner::ReportPlayed() {
  Session& s = *session_;
  const RunRecorder& runs = s.Game->GetRunRecorder();
  const RunRecord& record = *s.Played;
  Log& log = s.Game->GetLog();
  if (!runs.PickedUp()) {
    log.Error("run record " + s.PlayedFile.string() + ": its battle never began");
    if (!s.Options.Verify.empty()) std::printf("no score: the battle never began\n");
    return 4;
  }
  const std::optional<int64_t> score = runs.PlayedScore();
  const bool same = score && *score == record.Score;
  std::string line = score ? "score " + std::to_string(*score) : std::string("no score");
  line += same ? ", as claimed" : ", claimed " + std::to_string(record.Score) + ": refused";
  log.Info("run record " + s.PlayedFile.string() + ": " + line);
  if (!s.Options.Verify.empty()) std::printf("%s\n", line.c_str());
  return same || s.Options.Verify.empty() ? 0 : 4;
}

void GameRunner::LogSummary() {
  Session& s = *session_;
  FrameStats& stats = s.Game->GetFrameStats();
  Log& log = s.Game->GetLog();
  if (s.Timed) stats.Finish(SteadySeconds());
  if (s.Bot) {
    const int botCode = s.Bot->Finish(*s.Game, stats.WholeRun());
    if (s.ExitCode == 0) s.ExitCode = botCode;
  }
  if (s.Options.Stats) {
    const FrameStats::Figures f = stats.WholeRun();
    const double cpu = static_cast<double>(std::clock() - s.CpuStart) / CLOCKS_PER_SEC;
    char span[128];
    std::snprintf(span, sizeof span, "stats: %lld frames in %.3f s, CPU %.2f ms a frame: ",
                  static_cast<long long>(f.Frames), f.Seconds,
                  f.Frames > 0 ? cpu * 1e3 / static_cast<double>(f.Frames) : 0.0);
    log.Info(span + FrameStats::Describe(f, false));
  }
  const Time& time = s.Game->GetTime();
  char ran[96];
  std::snprintf(ran, sizeof ran, "run ended after %.1f s, %lld frames", time.UnscaledTime,
                static_cast<long long>(time.FrameCount));
  log.Info(ran);
}

bool GameRunner::SaveLastTime() {
  ProfileStore& profile = *session_->Profile;
  // Once more, and say plainly what is lost.
  if (!profile.UnsavedKeys().empty()) profile.Flush();
  const auto unsaved = profile.UnsavedKeys();
  if (unsaved.empty()) return true;
  std::string keys;
  for (size_t i = 0; i < unsaved.size() && i < 12; ++i) keys += (i ? ", " : "") + unsaved[i];
  if (unsaved.size() > 12) keys += " and " + std::to_string(unsaved.size() - 12) + " more";
  session_->Game->GetLog().Error("Could not save the progress of this run to " +
                                 profile.File().string() + ": " + profile.LastFlushError() +
                                 "; not saved: " + keys);
  return false;
}
