#pragma once

#include <functional>
#include <memory>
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
  /// Exit code: 0 after a normal end, 1 when the game cannot start, 2 for a bad flag or a bad
  /// --replay file, 3 when a replayed press finds no widget at its path, or what the bot of
  /// --autoplay ends with (AutoPlayer::Finish).
  int Run(const std::vector<std::string>& args, const std::string& executable);

  /// The per-user data folder: $XDG_DATA_HOME/roadgunner or ~/.local/share/roadgunner.
  static std::filesystem::path DefaultDataDir();

 private:
  int RunChecked(const std::vector<std::string>& args, const std::string& executable);

  RegisterScripts registerScripts_;
  WindowFactory windowFactory_;
  Prepare prepare_;
  Autoplay autoplay_;
};
