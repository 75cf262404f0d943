#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "CommandLine.h"
#include "SdlWindow.h"

/// A window for `engine` on SDL's offscreen driver, with the dummy sound driver; none, with
/// `error` set, where this machine's SDL cannot make one (the caller skips then).
inline std::unique_ptr<SdlWindow> OffscreenWindow(Engine& engine, std::string& error,
                                                  const CommandLine& options = CommandLine{}) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  return SdlWindow::Create(options, engine, error);
}
