#pragma once

#include <string>

/// Which of SDL's renderers the window asks for, and why (the log says both). A GPU driver gets
/// the accelerated renderer. OpenGL on a CPU rasteriser (llvmpipe and the like) costs more CPU a
/// frame than SDL's own software renderer, so that case, and no display at all, get software
/// drawing straight into the window's pixels (framebuffer acceleration off).
struct SdlRendererChoice {
  bool Software = false;
  std::string Reason;

  /// `videoDriver`: SDL's current one. `asked`: SDL_RENDER_DRIVER from the environment, which
  /// wins; empty when unset. `glRenderer`: what an OpenGL probe context says it runs on; empty
  /// when no context could be made.
  static SdlRendererChoice Decide(const std::string& videoDriver, const std::string& asked,
                                  const std::string& glRenderer);
  /// Whether an OpenGL renderer string names a rasteriser that runs on the CPU.
  static bool IsCpuRasteriser(const std::string& glRenderer);
};
