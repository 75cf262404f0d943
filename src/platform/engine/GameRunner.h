#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AutoPlayer.h"
#include "CommandLine.h"

class Engine;
class ScriptRegistry;
class Window;

/// The process around the engine: flags, data folder, log, trace, profile, assets, the first
/// scene and the frame loop, headless or in a window.
class GameRunner {
 public:
  using RegisterScripts = std::function<void(ScriptRegistry&)>;
  /// Opens the window for a windowed run; null (with a message) when none can be opened.
  using WindowFactory =
      std::function<std::unique_ptr<Window>(const CommandLine&, Engine&, std::string& error)>;
  /// Runs for the whole process. Hooks the game may add once the engine exists (before scene 0).
  using Prepare = std::function<void(Engine&, const CommandLine&)>;

  /// The game's own player for --autoplay.
  struct Autoplay {
    /// The goals --until accepts, and a line of help about them for the usage.
    std::vector<std::string> Goals;
    std::string GoalsHelp;
    /// Called once the engine exists, after Prepare.
    std::function<std::unique_ptr<AutoPlayer>(Engine&, const CommandLine&)> Start;
  };

  GameRunner(RegisterScripts registerScripts, WindowFactory windowFactory, Prepare prepare = {},
             Autoplay autoplay = {});
  ~GameRunner();
  /// Exit code: 0 after a normal end, 1 when the game cannot start, 2 for a bad flag or a bad
  /// --replay file or run record, 3 when a replayed press finds no widget at its path, 4 when
  /// --verify does not reach the score its record claims, 5 for a record of another version,
  /// or what the bot of --autoplay ends with (AutoPlayer::Finish).
  int Run(const std::vector<std::string>& args, const std::string& executable);

  // Run in its three steps, for a host whose own loop calls each frame (a browser's animation
  // frames). A filesystem error the steps' checks miss escapes as a filesystem_error; Run
  // makes it exit code 1.
  /// Sets the run up, up to the first scene's load. The exit code when the run ends before its
  /// first frame (a bad flag, --help, a busy data folder, ...); nothing then to Finish.
  std::optional<int> Start(const std::vector<std::string>& args, const std::string& executable);
  /// One frame of a started run; false once the run is over, and then Finish.
  bool Step();
  /// Ends a started run: its summary in the log, the engine's shutdown, the last save. Returns
  /// the exit code.
  int Finish();

  /// The per-user data folder: $XDG_DATA_HOME/roadgunner or ~/.local/share/roadgunner.
  static std::filesystem::path DefaultDataDir();

 private:
  // What a started run holds, in the order it is made.
  struct Session;

  // Start's steps, in order: each gives the exit code when the run cannot go on.
  std::optional<int> ReadFlags(const std::vector<std::string>& args);
  std::optional<int> ReadReplay();
  std::optional<int> ReadRunRecord();
  std::optional<int> OpenDataFolder();
  /// --games-link and --games-join: talk to the server, print, and end the run.
  std::optional<int> LinkDevices();
  std::optional<int> CheckOutputs() const;
  std::optional<int> LoadGameFiles(const std::string& executable);
  std::optional<int> StartEngine();
  void StartServices();
  std::optional<int> OpenWindow();
  void StartFrames();

  bool ReachedEnd() const;
  bool Damaged() const;
  bool HeadlessFrame();
  bool WindowFrame();
  /// The engine's frame with the replay, the recording and the device clock around it; false
  /// when the replay cannot go on.
  bool RunFrame(float dt);

  /// The leaderboard's watch: a downloaded record checked and kept for the next frame, or why
  /// it cannot play (a line for the screen).
  std::string OfferWatch(const std::string& record);
  void StartWatch();
  /// The watch's frame, in a frame of the player's: the input so far is the viewer's.
  void WatchFrame(float dt);
  void EndWatch();
  /// --watch: the viewer's pause over the played record; true when the frame is to be skipped.
  bool ViewerPaused();

  /// Finish's, for --watch and --verify: the score the record's run reached, against the one
  /// it claims; the exit code.
  int ReportPlayed();
  /// Finish's: what the run cost and how long it went.
  void LogSummary();
  /// The last chance to keep the run's progress; false when some is lost.
  bool SaveLastTime();

#ifdef __EMSCRIPTEN__
  /// One animation frame of the browser's loop: a Step, the storage sync, and the end.
  static void BrowserFrame(void* runner);
  int64_t syncedCommits_ = -1;
  /// The newest run record synced to the browser's storage.
  std::filesystem::path syncedRun_;
#endif

  RegisterScripts registerScripts_;
  WindowFactory windowFactory_;
  Prepare prepare_;
  Autoplay autoplay_;
  std::unique_ptr<Session> session_;
};
