/*
 * Picks software or accelerated drawing by the first rule that matches: an explicit request, then
 * a video driver without a display, then the OpenGL renderer string. Each result carries its
 * reason as text.
 */
#include "SdlRendererChoice.h"

#include <algorithm>
#include <cctype>

namespace {
std::string Lower(std::string s) {
  // Taking unsigned char matters: std::tolower is undefined for the negative values a plain char
  // may hold.
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}
}  // namespace

bool SdlRendererChoice::IsCpuRasteriser(const std::string& glRenderer) {
  const std::string r = Lower(glRenderer);
  // Matched as substrings, so details around the name do no harm; entries must be lower case, as r
  // is.
  for (const char* cpu : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "gdi generic",
                          "apple software renderer", "swiftshader"})
    if (r.find(cpu) != std::string::npos) return true;
  return false;
}

SdlRendererChoice SdlRendererChoice::Decide(const std::string& videoDriver,
                                            const std::string& asked,
                                            const std::string& glRenderer) {
  if (!asked.empty()) {
    return {Lower(asked) == "software", "asked for by SDL_RENDER_DRIVER=" + asked};
  }
  if (videoDriver == "offscreen" || videoDriver == "dummy")
    return {true, "no display to accelerate"};
  if (IsCpuRasteriser(glRenderer))
    return {true, "OpenGL would run on " + glRenderer +
                      ", a CPU rasteriser that costs more a frame than software drawing"};
  if (!glRenderer.empty()) return {false, "GPU driver: " + glRenderer};
  return {false, "no OpenGL to ask; the platform's own renderer"};
}
