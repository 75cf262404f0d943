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

#include "AdsClient.h"
#include "AssetCatalog.h"
#include "Clock.h"
#include "DataFolderLock.h"
#include "Engine.h"
#include "GamesService.h"
#include "InputFile.h"
#include "InputRecorder.h"
#include "InputReplay.h"
#include "LoadError.h"
#include "PlatformScripts.h"
#include "PressWatch.h"
#include "ProfileStore.h"
#include "SceneManager.h"
#include "ScriptRegistry.h"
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

void ShowDamagedScreen(Engine& engine) {
  try {
    auto tree = engine.GetAssets().ParseScene(kDamagedScreen, "damaged.json");
    engine.GetScenes().OpenTree(tree, -1, SceneManager::LoadMode::Single);
  } catch (const LoadError& e) {
    engine.GetLog().Error(std::string("Cannot show the damaged files screen: ") + e.what());
  }
}
}  // namespace

GameRunner::GameRunner(RegisterScripts registerScripts, WindowFactory windowFactory,
                       Prepare prepare, Autoplay autoplay)
    : registerScripts_(std::move(registerScripts)),
      windowFactory_(std::move(windowFactory)),
      prepare_(std::move(prepare)),
      autoplay_(std::move(autoplay)) {}

fs::path GameRunner::DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return fs::path(xdg) / "roadgunner";
  if (const char* home = std::getenv("HOME"); home && *home)
    return fs::path(home) / ".local" / "share" / "roadgunner";
  return fs::current_path() / "roadgunner-data";
}

int GameRunner::Run(const std::vector<std::string>& args, const std::string& executable) {
  // The checks below name what they could not use; this is the net under the ones they miss.
  try {
    return RunChecked(args, executable);
  } catch (const fs::filesystem_error& e) {
    std::fprintf(stderr, "roadgunner: cannot use %s: %s\n", e.path1().c_str(),
                 e.code().message().c_str());
    return 1;
  }
}

int GameRunner::RunChecked(const std::vector<std::string>& args, const std::string& executable) {
  const std::string usage =
      CommandLine::Usage() + (autoplay_.GoalsHelp.empty() ? "" : autoplay_.GoalsHelp + "\n");
  CommandLine options;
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

  // Read first: a bad line stops the run before it touches anything.
  std::unique_ptr<InputReplay> replay;
  if (!options.Replay.empty()) {
    std::vector<InputFile::Line> lines;
    if (auto error = InputFile::Read(options.Replay, lines)) {
      std::fprintf(stderr, "roadgunner: %s\n", error->c_str());
      return 2;
    }
    replay = std::make_unique<InputReplay>(std::move(lines), options.Replay.string());
  }

  fs::path dataDir = options.DataDir.empty() ? DefaultDataDir() : options.DataDir;
  {
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    const fs::file_status status = fs::status(dataDir, ec);
    if (!ec && !fs::is_directory(status)) ec = std::make_error_code(std::errc::not_a_directory);
    if (ec) {
      std::fprintf(stderr, "roadgunner: cannot use the data folder %s: %s\n", dataDir.c_str(),
                   ec.message().c_str());
      return 1;
    }
  }

  const fs::path profileFile = dataDir / "profile.db";
  const fs::path gamesFolder =
      options.GamesDir.empty() ? dataDir / "games-service" : options.GamesDir;
  const fs::path logFile = options.LogFile.empty() ? dataDir / "roadgunner.log" : options.LogFile;
  // An output pointed at a store would truncate the player's progress.
  {
    const std::pair<fs::path, const char*> stores[] = {
        {profileFile, "the profile database"},
        {gamesFolder / "games.db", "the games service's database"},
        {DataFolderLock::LockFile(dataDir), "the data folder's lock"}};
    const std::pair<const fs::path*, const char*> outputs[] = {
        {&options.LogFile, "--log-file"},
        {&options.TraceFile, "--trace"},
        {&options.Record, "--record"},
        {&options.Screenshot, "--screenshot"}};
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
  }

  DataFolderLock::Outcome locked = DataFolderLock::Outcome::Failed;
  std::string lockError;
  const auto lock = DataFolderLock::Take(dataDir, locked, lockError);
  if (locked == DataFolderLock::Outcome::Busy) {
    Log busy;
    busy.OpenFile(logFile);
    busy.Error("roadgunner: the game is already running with the data folder " + dataDir.string());
    return 1;
  }
  if (!lock) {
    std::fprintf(stderr, "roadgunner: cannot write in the data folder %s: %s\n", dataDir.c_str(),
                 lockError.c_str());
    return 1;
  }

  ScriptRegistry registry;
  RegisterPlatformScripts(registry);
  registerScripts_(registry);
  std::unique_ptr<AssetCatalog> assets;
  try {
    assets =
        std::make_unique<AssetCatalog>(AssetCatalog::Locate(options.Assets, executable), registry);
  } catch (const LoadError& e) {
    std::fprintf(stderr, "roadgunner: %s\n", e.what());
    return 1;
  }

  // The profile's messages wait until the log is open, and go to stderr alone once it is closed.
  std::vector<std::string> notices;
  Log* profileLog = nullptr;
  std::unique_ptr<ProfileStore> profile;
  try {
    profile = ProfileStore::Open(profileFile, [&](const std::string& m) {
      if (profileLog)
        profileLog->Error(m);
      else if (notices.size() < 100)
        notices.push_back(m);
      else
        std::fprintf(stderr, "%s\n", m.c_str());
    });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "roadgunner: %s\n", e.what());
    return 1;
  }
  Clock clock;
  // A recorded or replayed run keeps a device clock of its own: it starts where the recording
  // began and moves with the run's frames, so every stamp the game takes replays the same.
  const bool frameClock = replay || !options.Record.empty();
  if (frameClock) {
    clock.SetUtcNow(replay && replay->StartClock() ? *replay->StartClock()
                                                   : clock.Now().ToUtcTicks());
  }
  // A window's background loads finish when they finish; a recorded or replayed one waits for
  // them like a headless run, so that the frames they land in replay too.
  const bool deterministic = options.Headless || replay || !options.Record.empty();
  Engine engine(*assets, *profile, clock, Engine::Settings{options.Seed, deterministic});
  Log& log = engine.GetLog();
  if (!log.OpenFile(logFile)) return 1;
  log.Header(ROADGUNNER_VERSION, dataDir);
  for (const auto& n : notices) log.Error(n);
  notices.clear();
  profileLog = &log;
  if (!options.TraceFile.empty() && !engine.GetTrace().Open(options.TraceFile)) {
    std::fprintf(stderr, "roadgunner: cannot write the trace file %s: %s\n",
                 options.TraceFile.c_str(), std::strerror(errno));
    return 1;
  }

  InputRecorder recorder;
  bool recording = !options.Record.empty();
  if (recording &&
      (!recorder.Open(options.Record) || !recorder.WriteClock(clock.Now().ToUtcTicks()))) {
    std::fprintf(stderr, "roadgunner: cannot write the input file %s\n", options.Record.c_str());
    return 1;
  }

  GamesService::Settings games;
  if (options.GamesSignIn == "decline") games.SignIn = GamesService::SignInAnswer::Decline;
  if (options.GamesSignIn == "offline") games.SignIn = GamesService::SignInAnswer::Offline;
  games.Folder = gamesFolder;
  engine.SetGames(std::make_unique<GamesService>(engine, games));
  AdsClient::Settings ads;
  if (options.Ads == "nofill") ads.Mode = AdsClient::Fill::NoFill;
  if (options.Ads == "slow") ads.Mode = AdsClient::Fill::Slow;
  if (options.Ads == "off") ads.Mode = AdsClient::Fill::Off;
  engine.SetAds(std::make_unique<AdsClient>(engine, ads));

  std::unique_ptr<Window> window;
  if (options.Headless) log.Info("video: none, audio: none (headless)");
  if (!options.Headless) {
    std::string error = "this build has no window support";
    if (windowFactory_) window = windowFactory_(options, engine, error);
    if (!window) {
      std::fprintf(stderr, "roadgunner: no window: %s (use --headless)\n", error.c_str());
      return 1;
    }
    engine.SetFrontEnd(window.get());
  }
  if (prepare_) prepare_(engine, options);
  std::unique_ptr<AutoPlayer> bot;
  if (options.Autoplay) bot = autoplay_.Start(engine, options);

  std::signal(SIGINT, RequestStop);
  std::signal(SIGTERM, RequestStop);
  engine.GetScenes().LoadScene(0);

  const Time& time = engine.GetTime();
  auto reachedEnd = [&] {
    if (options.Frames && time.FrameCount >= *options.Frames) return true;
    if (options.Seconds && time.UnscaledTime + 1e-9 >= *options.Seconds) return true;
    if (replay && replay->RecordingOver()) return true;
    if (bot && bot->Finished()) return true;
    return engine.GetApp().QuitRequested() || gStopRequested.load();
  };
  int exitCode = 0;
  // One frame: the replay's input goes over the window's, and the recording takes what the
  // frame will see. False when the replay cannot go on.
  auto runFrame = [&](float dt) {
    // The bot writes the input as the window would; a replay still goes over it.
    if (bot) bot->BeforeFrame(engine);
    if (replay) dt = replay->NextFrameSeconds(dt);
    const double end = time.UnscaledTime + static_cast<double>(std::max(0.0f, dt));
    if (replay) {
      if (auto error = replay->Apply(engine, end)) {
        log.Error(*error);
        exitCode = 3;
        return false;
      }
    }
    if (recording && !recorder.Capture(engine.GetInput(), end, dt)) {
      log.Error("cannot write the input file " + options.Record.string() + "; recording stops");
      recording = false;
    }
    engine.Frame(dt);
    if (frameClock) clock.Advance(TimeSpan::FromSeconds(std::max(0.0f, dt)));
    return true;
  };
  FrameStats& stats = engine.GetFrameStats();
  auto now = [] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
  // The bot's summary tells what its frames cost.
  const bool timed = options.Stats || bot;
  if (timed) stats.KeepWholeRun();
  // The whole process's, every thread of it: a renderer's own threads count too.
  const std::clock_t cpuStart = std::clock();
  // A scene the game needs that cannot load ends the run: there is nothing to play after it.
  const auto damaged = [&] { return !engine.GetScenes().LoadFailure().empty(); };
  if (options.Headless) {
    const float dt = 1.0f / static_cast<float>(options.Fps);
    while (!reachedEnd() && !damaged()) {
      if (timed) stats.FrameStarted(now());
      if (!runFrame(dt)) break;
    }
  } else {
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    bool damagedShown = false;
    PressWatch player;
    while (!reachedEnd()) {
      if (!window->PollEvents(engine)) break;
      if (damagedShown && (engine.GetInput().PointerPressed() || engine.GetInput().BackHeld()))
        break;
      if (bot && player.Pressed(engine.GetInput())) bot->PlayerPressed(engine);
      if (window->Suspended()) {
        // In the background: no frames, and the pause does not count as play time.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        last = Clock::now();
        continue;
      }
      auto now = Clock::now();
      // A long stall (a debugger, a dragged window) is one slow frame, not a jump.
      float dt = std::min(0.1f, std::chrono::duration<float>(now - last).count());
      last = now;
      stats.FrameStarted(std::chrono::duration<double>(now.time_since_epoch()).count());
      if (!runFrame(dt)) break;
      if (damaged() && !damagedShown) {
        ShowDamagedScreen(engine);
        damagedShown = true;
      }
      window->Pace(engine.GetApp().TargetFrameRate());
    }
  }
  if (timed) stats.Finish(now());
  if (bot) {
    const int botCode = bot->Finish(engine, stats.WholeRun());
    if (exitCode == 0) exitCode = botCode;
  }
  if (options.Stats) {
    const FrameStats::Figures f = stats.WholeRun();
    const double cpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    char span[128];
    std::snprintf(span, sizeof span, "stats: %lld frames in %.3f s, CPU %.2f ms a frame: ",
                  static_cast<long long>(f.Frames), f.Seconds,
                  f.Frames > 0 ? cpu * 1e3 / static_cast<double>(f.Frames) : 0.0);
    log.Info(span + FrameStats::Describe(f, false));
  }
  char ran[96];
  std::snprintf(ran, sizeof ran, "run ended after %.1f s, %lld frames", time.UnscaledTime,
                static_cast<long long>(time.FrameCount));
  log.Info(ran);
  int code = exitCode;
  if (damaged()) {
    log.Error(kDamagedLine);
    code = 1;
  }
  engine.Shutdown();
  // The last chance to keep this run's progress: once more, and say plainly what is lost.
  if (!profile->UnsavedKeys().empty()) profile->Flush();
  if (const auto unsaved = profile->UnsavedKeys(); !unsaved.empty()) {
    std::string keys;
    for (size_t i = 0; i < unsaved.size() && i < 12; ++i) keys += (i ? ", " : "") + unsaved[i];
    if (unsaved.size() > 12) keys += " and " + std::to_string(unsaved.size() - 12) + " more";
    log.Error("Could not save the progress of this run to " + profile->File().string() + ": " +
              profile->LastFlushError() + "; not saved: " + keys);
    code = 1;
  }
  engine.SetFrontEnd(nullptr);
  profileLog = nullptr;
  return code;
}
