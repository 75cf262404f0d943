/*
 * Turns the argument list into a filled-in settings struct, or into one message naming the first
 * thing wrong. The loop walks the arguments from left to right; a flag that takes a value consumes
 * the argument after it and checks it on the spot, so a repeated flag keeps its last value. Rules
 * that tie several flags together are tested after the loop. Everything is gathered in a local
 * struct that replaces the caller's only on success, so a failed parse leaves the caller's
 * untouched.
 */
#include "CommandLine.h"

#include <charconv>
#include <cmath>

namespace {

// Succeeds only when the whole text is one number: from_chars skips no leading space and accepts
// no plus sign, and ptr must reach the end, so "60x", " 60" and "" all fail. A number too large
// for T is an error and does not wrap. After "60x" fails, out already holds 60, so test the result
// before using it.
template <class T>
bool ParseNumber(const std::string& text, T& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

}  // namespace

std::optional<std::string> CommandLine::Parse(const std::vector<std::string>& args,
                                              CommandLine& out) {
  CommandLine c;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves i onto the value, so the loop does not read it as a flag next. The reference a still
    // names the flag afterwards. Whatever follows is taken, dashes included, which is how
    // "--frames -5" reaches the range check.
    auto value = [&](std::string& v) -> std::optional<std::string> {
      if (i + 1 >= args.size()) return a + " needs a value";
      v = args[++i];
      return std::nullopt;
    };
    std::string v;
    if (a == "--headless") {
      c.Headless = true;
    } else if (a == "--fullscreen") {
      c.Fullscreen = true;
    } else if (a == "--autoplay") {
      c.Autoplay = true;
    } else if (a == "--battles") {
      if (auto e = value(v)) return e;
      int n = 0;
      if (!ParseNumber(v, n) || n < 1)
        return "--battles needs a whole number of battles from 1, got \"" + v + "\"";
      c.Battles = n;
    } else if (a == "--until") {
      if (auto e = value(v)) return e;
      if (v.empty()) return a + " needs a goal";
      c.Until = v;
    } else if (a == "--stats") {
      c.Stats = true;
    } else if (a == "--help" || a == "-h") {
      c.Help = true;
    } else if (a == "--version") {
      c.Version = true;
    } else if (a == "--frames") {
      if (auto e = value(v)) return e;
      int64_t n = 0;
      // Zero is accepted here, and stays distinct from an absent flag because the field is
      // optional.
      if (!ParseNumber(v, n) || n < 0)
        return "--frames needs a whole number of frames, got \"" + v + "\"";
      c.Frames = n;
    } else if (a == "--seconds" || a == "--at") {
      if (auto e = value(v)) return e;
      double s = 0;
      // from_chars reads "inf" and "nan" as valid doubles, and NaN would pass the s < 0 test,
      // since every ordering comparison with it is false.
      if (!ParseNumber(v, s) || !std::isfinite(s) || s < 0)
        return a + " needs a number of seconds, got \"" + v + "\"";
      (a == "--seconds" ? c.Seconds : c.ScreenshotAt) = s;
    } else if (a == "--fps") {
      if (auto e = value(v)) return e;
      int n = 0;
      if (!ParseNumber(v, n) || n < 1 || n > 1000)
        return "--fps needs 1 to 1000, got \"" + v + "\"";
      c.Fps = n;
    } else if (a == "--seed") {
      if (auto e = value(v)) return e;
      uint32_t n = 0;
      // The unsigned type does the range check: "-1" does not parse and 4294967296 overflows.
      if (!ParseNumber(v, n))
        return "--seed needs a whole number from 0 to 4294967295, got \"" + v + "\"";
      c.Seed = n;
    } else if (a == "--window") {
      if (auto e = value(v)) return e;
      size_t x = v.find('x');
      int w = 0, h = 0;
      // The npos test must come first: npos + 1 wraps to 0, so both halves would be the whole
      // text. "540x" fails on its empty second half, "540x960x2" on the leftover "x2".
      if (x == std::string::npos || !ParseNumber(v.substr(0, x), w) ||
          !ParseNumber(v.substr(x + 1), h) || w < 90 || h < 160 || w > 16384 || h > 16384)
        return "--window needs WIDTHxHEIGHT, such as 540x960, got \"" + v + "\"";
      c.WindowWidth = w;
      c.WindowHeight = h;
    } else if (a == "--battle") {
      if (auto e = value(v)) return e;
      size_t colon = v.find(':');
      int mode = -1, level = -1;
      if (colon == std::string::npos || !ParseNumber(v.substr(0, colon), mode) ||
          !ParseNumber(v.substr(colon + 1), level) ||
          !((mode >= 0 && mode <= 2 && level >= 1 && level <= 10) || (mode == 3 && level == 1)))
        return "--battle needs MODE:LEVEL, modes 0 to 2 with levels 1 to 10 or 3:1, got \"" + v +
               "\"";
      c.Battle = std::make_pair(mode, level);
    } else if (a == "--games-service") {
      if (auto e = value(v)) return e;
      if (v != "accept" && v != "decline" && v != "offline")
        return "--games-service needs accept, decline or offline, got \"" + v + "\"";
      c.GamesSignIn = v;
    } else if (a == "--ads") {
      if (auto e = value(v)) return e;
      if (v != "fill" && v != "nofill" && v != "slow" && v != "off")
        return "--ads needs fill, nofill, slow or off, got \"" + v + "\"";
      c.Ads = v;
    } else if (a == "--games-dir") {
      if (auto e = value(v)) return e;
      if (v.empty()) return a + " needs a path";
      c.GamesDir = v;
    } else if (a == "--data-dir" || a == "--log-file" || a == "--trace" || a == "--assets" ||
               a == "--screenshot" || a == "--replay" || a == "--record") {
      if (auto e = value(v)) return e;
      // An empty path in these fields means the flag was not given, so an empty value cannot be
      // let through.
      if (v.empty()) return a + " needs a path";
      std::filesystem::path p(v);
      if (a == "--data-dir")
        c.DataDir = p;
      else if (a == "--log-file")
        c.LogFile = p;
      else if (a == "--trace")
        c.TraceFile = p;
      else if (a == "--assets")
        c.Assets = p;
      else if (a == "--replay")
        c.Replay = p;
      else if (a == "--record")
        c.Record = p;
      else
        c.Screenshot = p;
    } else {
      return "unknown flag \"" + a + "\"";
    }
  }
  // Tested after the loop so that flag order does not matter: "--battles 3 --autoplay" passes.
  if ((c.Battles || !c.Until.empty()) && !c.Autoplay)
    return "--battles and --until go with --autoplay";
  // True when exactly one of the two was given.
  if (c.Screenshot.empty() != !c.ScreenshotAt.has_value())
    return "--screenshot FILE and --at SECONDS go together";
  std::error_code ec;
  // Comparing normalized text catches "./a" against "a" even when neither file exists; equivalent
  // catches two spellings or links of one existing file. Its error code keeps a missing file from
  // throwing.
  if (!c.Replay.empty() && !c.Record.empty() &&
      (c.Replay.lexically_normal() == c.Record.lexically_normal() ||
       std::filesystem::equivalent(c.Replay, c.Record, ec)))
    return "--record would overwrite the --replay file";
  out = c;
  return std::nullopt;
}

// The defaults and ranges here are typed by hand, so change them along with the struct's
// initializers and Parse's checks.
std::string CommandLine::Usage() {
  return "usage: roadgunner [flags]\n"
         "  --headless            no window and no audio device; fixed frame time\n"
         "  --fps N               frames a second of a headless run (default 60)\n"
         "  --frames N            stop after N frames\n"
         "  --seconds S           stop after S seconds\n"
         "  --seed N              seed of the random numbers (default 1)\n"
         "  --data-dir DIR        where the profile lives (default ~/.local/share/roadgunner)\n"
         "  --log-file FILE       the log (default DATA-DIR/roadgunner.log)\n"
         "  --trace FILE          write what happens as JSON lines\n"
         "  --assets DIR          the assets folder (found by itself otherwise)\n"
         "  --games-service A     games sign-in answer: accept (default), decline or offline\n"
         "  --games-dir DIR       the games service's data (default DATA-DIR/games-service)\n"
         "  --replay FILE         play the input in FILE (JSON lines, as --record writes)\n"
         "  --record FILE         write the run's input and frame times to FILE\n"
         "  --ads A               advertisements: fill (default), nofill (every load fails),\n"
         "                        slow (loads take 5 s) or off (never shown)\n"
         "  --battle MODE:LEVEL   start in a battle: modes 0 to 2 with levels 1 to 10, or 3:1\n"
         "  --autoplay            the game plays itself; in a window, a press of yours takes over\n"
         "  --battles N           with --autoplay: stop after N battles\n"
         "  --until GOAL          with --autoplay: stop once GOAL is reached\n"
         "  --window WxH          window size (default 540x960)\n"
         "  --fullscreen          start in desktop fullscreen\n"
         "  --screenshot FILE --at SECONDS   save the frame drawn at that moment as PNG\n"
         "  --stats               frame times: an overlay in a window (F3 toggles it), and a\n"
         "                        summary of the whole run at its end\n"
         "  --help, --version\n";
}
