/*
 * Starts the game: passes the arguments after the program name to a GameRunner and returns its
 * result as the exit code.
 */
#include <string>
#include <vector>

#include "GameRunner.h"
#include "GameScripts.h"
#include "bot/Bot.h"
#ifdef ROADGUNNER_HAS_SDL
#include "SdlWindow.h"
#endif

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  GameRunner::WindowFactory window;
#ifdef ROADGUNNER_HAS_SDL
  window = SdlWindow::Open;
#endif
  GameRunner runner(RegisterGameScripts, window, PrepareGameRun, Bot::Hook());
  return runner.Run(args, argv[0]);
}
