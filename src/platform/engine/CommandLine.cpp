/*
 * Turns the program's arguments into a CommandLine, or into one message saying what is wrong.
 * Parse looks each argument up in the table that Flags returns and lets that row's reader check
 * the value and store it; CheckCombination then judges the options as a whole. Everything is
 * gathered in a local copy, so the caller's options change only on success. Usage prints the help
 * text from the same table, and AdsMode works out a default that depends on several flags.
 */
#include "CommandLine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <type_traits>

#include "NumberText.h"

namespace {

// The whole text must be the number. For integers, "12x", "+5", a leading space, an empty text and
// a value too large for T all fail, and so does "-1" for an unsigned T.
template <class T>
bool ParseNumber(const std::string& text, T& out) {
  if constexpr (std::is_floating_point_v<T>) {
    return NumberText::Parse(text, out);
  } else {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
  }
}

using Failure = std::optional<std::string>;
// Reads one flag (and its value, when it takes one) into the options.
using Reader = std::function<Failure(CommandLine&, const std::string& flag, const std::string&)>;

// One flag: its name, whether a value follows it, its lines of the usage (empty when another
// flag's lines tell of it) and its reader. A new flag is a new row.
struct Flag {
  const char* Name;
  bool TakesValue;
  const char* Help;
  Reader Read;
};

// Takes a pointer to the member, so one function serves every on/off flag. The reader ignores the
// flag name and value it is handed.
Reader Switch(bool CommandLine::*field) {
  return [field](CommandLine& c, const std::string&, const std::string&) -> Failure {
    c.*field = true;
    return std::nullopt;
  };
}

Reader Path(std::filesystem::path CommandLine::*field) {
  return [field](CommandLine& c, const std::string& flag, const std::string& v) -> Failure {
    // An empty path stands for "not given" in the later checks, so it cannot be accepted as a
    // value. Whether the file or folder exists is not looked at here.
    if (v.empty()) return flag + " needs a path";
    c.*field = v;
    return std::nullopt;
  };
}

Reader Seconds(std::optional<double> CommandLine::*field) {
  return [field](CommandLine& c, const std::string& flag, const std::string& v) -> Failure {
    double s = 0;
    // Infinity and NaN are refused along with negative numbers; zero is allowed.
    if (!ParseNumber(v, s) || !std::isfinite(s) || s < 0)
      return flag + " needs a number of seconds, got \"" + v + "\"";
    c.*field = s;
    return std::nullopt;
  };
}

// One of a few words; the message lists them ("a, b or c").
Reader Choice(std::string CommandLine::*field, std::vector<std::string> words) {
  // The words are captured by value because the reader outlives this call. Matching is exact,
  // including case.
  return [field, words](CommandLine& c, const std::string& flag, const std::string& v) -> Failure {
    for (const std::string& w : words) {
      if (v != w) continue;
      c.*field = v;
      return std::nullopt;
    }
    std::string list;
    // For accept, decline and offline this gives "accept, decline or offline": nothing before the
    // first word, " or " before the last and a comma before those between.
    for (size_t i = 0; i < words.size(); ++i)
      list += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
    return flag + " needs " + list + ", got \"" + v + "\"";
  };
}

Failure ReadFrames(CommandLine& c, const std::string&, const std::string& v) {
  int64_t n = 0;
  // Zero is a valid count here, unlike in --battles, which starts at 1.
  if (!ParseNumber(v, n) || n < 0)
    return "--frames needs a whole number of frames, got \"" + v + "\"";
  c.Frames = n;
  return std::nullopt;
}

Failure ReadFps(CommandLine& c, const std::string&, const std::string& v) {
  int n = 0;
  if (!ParseNumber(v, n) || n < 1 || n > 1000) return "--fps needs 1 to 1000, got \"" + v + "\"";
  c.Fps = n;
  return std::nullopt;
}

Failure ReadSeed(CommandLine& c, const std::string&, const std::string& v) {
  uint32_t n = 0;
  // The type sets the range: 4294967296 does not fit 32 bits and fails in the parser, so no
  // separate check is needed.
  if (!ParseNumber(v, n))
    return "--seed needs a whole number from 0 to 4294967295, got \"" + v + "\"";
  c.Seed = n;
  return std::nullopt;
}

Failure ReadBattle(CommandLine& c, const std::string&, const std::string& v) {
  size_t colon = v.find(':');
  int mode = -1, level = -1;
  // The colon is tested first, so the text is split only where there is one. "2:10" and "3:1"
  // pass; "3:2" is out of range, and "1:2:3" fails because "2:3" is not a number.
  if (colon == std::string::npos || !ParseNumber(v.substr(0, colon), mode) ||
      !ParseNumber(v.substr(colon + 1), level) ||
      !((mode >= 0 && mode <= 2 && level >= 1 && level <= 10) || (mode == 3 && level == 1)))
    return "--battle needs MODE:LEVEL, modes 0 to 2 with levels 1 to 10 or 3:1, got \"" + v + "\"";
  c.Battle = std::make_pair(mode, level);
  return std::nullopt;
}

Failure ReadBattles(CommandLine& c, const std::string&, const std::string& v) {
  int n = 0;
  if (!ParseNumber(v, n) || n < 1)
    return "--battles needs a whole number of battles from 1, got \"" + v + "\"";
  c.Battles = n;
  return std::nullopt;
}

Failure ReadUntil(CommandLine& c, const std::string& flag, const std::string& v) {
  // The goal's wording is not checked here. Empty is refused because CheckCombination reads an
  // empty Until as the flag being absent.
  if (v.empty()) return flag + " needs a goal";
  c.Until = v;
  return std::nullopt;
}

Failure ReadWindow(CommandLine& c, const std::string&, const std::string& v) {
  size_t x = v.find('x');
  int w = 0, h = 0;
  // "540x960" splits at the x into 540 and 960. The separator must be a lower-case x, and sizes
  // run from 90 by 160 up to 16384 each way.
  if (x == std::string::npos || !ParseNumber(v.substr(0, x), w) ||
      !ParseNumber(v.substr(x + 1), h) || w < 90 || h < 160 || w > 16384 || h > 16384)
    return "--window needs WIDTHxHEIGHT, such as 540x960, got \"" + v + "\"";
  c.WindowWidth = w;
  c.WindowHeight = h;
  return std::nullopt;
}

Failure ReadGamesUrl(CommandLine& c, const std::string& flag, const std::string& v) {
#ifdef __EMSCRIPTEN__
  (void)c;
  (void)v;
  // In the browser build the flag fails whatever its value. GamesUrl then stays empty, so
  // --games-link and --games-join are turned down there as well.
  return flag + " is not available in the browser build, which keeps its games data on the device";
#endif
  // rfind from position 0 can match only at the start, which makes it a prefix test. Only the
  // scheme is checked, in lower case; the rest of the address is taken as it is.
  if (v.rfind("http://", 0) != 0 && v.rfind("https://", 0) != 0)
    return flag + " needs an http:// or https:// address, got \"" + v + "\"";
  c.GamesUrl = v;
  return std::nullopt;
}

Failure ReadGamesJoin(CommandLine& c, const std::string& flag, const std::string& v) {
  const bool ok =
      v.size() == 8 && std::all_of(v.begin(), v.end(), [](char ch) {
        return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
      });
  if (!ok) return flag + " needs the 8-character code --games-link printed, got \"" + v + "\"";
  c.GamesJoin = v;
  return std::nullopt;
}

// In the order of the usage.
const std::vector<Flag>& Flags() {
  using C = CommandLine;
  // Built on the first call and kept, so iterators and references into it stay valid. Each help
  // text has to end its own lines, since Usage only strings them together, and a row without help
  // needs "" rather than null.
  static const std::vector<Flag> flags = {
      {"--headless", false,
       "  --headless            no window and no audio device; fixed frame time\n",
       Switch(&C::Headless)},
      {"--fps", true, "  --fps N               frames a second of a headless run (default 60)\n",
       ReadFps},
      {"--frames", true, "  --frames N            stop after N frames\n", ReadFrames},
      {"--seconds", true, "  --seconds S           stop after S seconds\n", Seconds(&C::Seconds)},
      {"--seed", true, "  --seed N              seed of the random numbers (default 1)\n",
       ReadSeed},
      {"--data-dir", true,
       "  --data-dir DIR        where the profile lives (default ~/.local/share/roadgunner)\n",
       Path(&C::DataDir)},
      {"--log-file", true, "  --log-file FILE       the log (default DATA-DIR/roadgunner.log)\n",
       Path(&C::LogFile)},
      {"--trace", true, "  --trace FILE          write what happens as JSON lines\n",
       Path(&C::TraceFile)},
      {"--assets", true, "  --assets DIR          the assets folder (found by itself otherwise)\n",
       Path(&C::Assets)},
      {"--games-service", true,
       "  --games-service A     games sign-in answer: accept (default), decline or offline\n",
       Choice(&C::GamesSignIn, {"accept", "decline", "offline"})},
      {"--games-dir", true,
       "  --games-dir DIR       the games service's data (default DATA-DIR/games-service)\n",
       Path(&C::GamesDir)},
      {"--games-url", true,
       "  --games-url URL       use the games server at URL (http://HOST:PORT) for sign-in,\n"
       "                        scores, achievements and the cloud save\n",
       ReadGamesUrl},
      {"--games-link", false,
       "  --games-link          with --games-url: print a code that joins another device to\n"
       "                        this account (10 minutes, one use), and exit\n",
       Switch(&C::GamesLink)},
      {"--games-join", true,
       "  --games-join CODE     with --games-url: make this data folder a device of the\n"
       "                        account that CODE came from, and exit\n",
       ReadGamesJoin},
      {"--replay", true,
       "  --replay FILE         play the input in FILE (JSON lines, as --record writes)\n",
       Path(&C::Replay)},
      {"--record", true, "  --record FILE         write the run's input and frame times to FILE\n",
       Path(&C::Record)},
      {"--watch", true, "  --watch FILE          play a battle's run record again in the window\n",
       Path(&C::Watch)},
      {"--verify", true,
       "  --verify FILE         play a run record headless and print the score it reaches;\n"
       "                        exit 0 when that is the score it claims, 4 when not\n",
       Path(&C::Verify)},
      {"--ads", true,
       "  --ads A               advertisements: fill (default), nofill (every load fails),\n"
       "                        slow (loads take 5 s) or off (never shown); off is the\n"
       "                        default of a headless run without --replay or --autoplay\n",
       Choice(&C::Ads, {"fill", "nofill", "slow", "off"})},
      {"--battle", true,
       "  --battle MODE:LEVEL   start in a battle: modes 0 to 2 with levels 1 to 10, or 3:1\n",
       ReadBattle},
      {"--autoplay", false,
       "  --autoplay            the game plays itself; in a window, a press of yours takes over\n",
       Switch(&C::Autoplay)},
      {"--battles", true, "  --battles N           with --autoplay: stop after N battles\n",
       ReadBattles},
      {"--until", true, "  --until GOAL          with --autoplay: stop once GOAL is reached\n",
       ReadUntil},
      {"--window", true, "  --window WxH          window size (default 540x960)\n", ReadWindow},
      {"--fullscreen", false, "  --fullscreen          start in desktop fullscreen\n",
       Switch(&C::Fullscreen)},
      {"--screenshot", true,
       "  --screenshot FILE --at SECONDS   save the frame drawn at that moment as PNG (a window\n"
       "                                   only; the run goes on: --seconds ends it)\n",
       Path(&C::Screenshot)},
      {"--at", true, "", Seconds(&C::ScreenshotAt)},
      {"--stats", false,
       "  --stats               frame times: an overlay in a window (F3 toggles it), and a\n"
       "                        summary of the whole run at its end\n",
       Switch(&C::Stats)},
      {"--help", false, "  --help, --version\n", Switch(&C::Help)},
      {"-h", false, "", Switch(&C::Help)},
      {"--version", false, "", Switch(&C::Version)},
  };
  return flags;
}

// What no single flag can check: the ones that only go together.
Failure CheckCombination(const CommandLine& c) {
  if ((c.Battles || !c.Until.empty()) && !c.Autoplay)
    return "--battles and --until go with --autoplay";
  // True when exactly one of the two was given: with --at alone, the path is empty and the time is
  // set, so the sides differ.
  if (c.Screenshot.empty() != !c.ScreenshotAt.has_value())
    return "--screenshot FILE and --at SECONDS go together";
  if (!c.Screenshot.empty() && c.Headless)
    return "--screenshot needs a window, and --headless draws nothing (SDL_VIDEODRIVER=offscreen "
           "gives a window without a screen)";
  if ((c.GamesLink || !c.GamesJoin.empty()) && c.GamesUrl.empty())
    return std::string(c.GamesLink ? "--games-link" : "--games-join") + " needs --games-url";
  if (c.GamesLink && !c.GamesJoin.empty()) return "--games-link and --games-join go one at a time";
  if (!c.Watch.empty() || !c.Verify.empty()) {
    // Ruled out first, so that the next message can name the one flag that was given.
    if (!c.Watch.empty() && !c.Verify.empty()) return "--watch and --verify go one at a time";
    if (!c.Replay.empty() || !c.Record.empty() || c.Autoplay || c.Battle)
      return std::string(c.Watch.empty() ? "--verify" : "--watch") +
             " plays a record alone: no --replay, --record, --autoplay or --battle";
    // Only --watch is stopped: --verify together with --headless is fine, and Parse turns headless
    // on for it anyway.
    if (!c.Watch.empty() && c.Headless) return "--watch needs the window; use --verify headless";
  }
  // With an error code, equivalent returns false instead of throwing when the files cannot be
  // compared, for example when neither exists yet.
  std::error_code ec;
  if (!c.Replay.empty() && !c.Record.empty() &&
      (c.Replay.lexically_normal() == c.Record.lexically_normal() ||
       std::filesystem::equivalent(c.Replay, c.Record, ec)))
    return "--record would overwrite the --replay file";
  return std::nullopt;
}

}  // namespace

// Returns nothing on success. Reading stops at the first error, so an unknown flag after --help
// still gives an error. A flag given twice keeps its last value.
std::optional<std::string> CommandLine::Parse(const std::vector<std::string>& args,
                                              CommandLine& out) {
  CommandLine c;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const auto& flags = Flags();
    const auto flag =
        std::find_if(flags.begin(), flags.end(), [&](const Flag& f) { return a == f.Name; });
    if (flag == flags.end()) return "unknown flag \"" + a + "\"";
    static const std::string kNone;
    // Whatever follows is taken as the value, even if it looks like a flag: "--log-file --stats"
    // logs to a file named "--stats".
    if (flag->TakesValue && i + 1 >= args.size()) return a + " needs a value";
    if (auto error = flag->Read(c, a, flag->TakesValue ? args[++i] : kNone)) return error;
  }
  if (auto error = CheckCombination(c)) return error;
  // Done after the combination check, which therefore sees only the --headless the user typed.
  if (!c.Verify.empty()) c.Headless = true;
  out = c;
  return std::nullopt;
}

std::string CommandLine::AdsMode() const {
  // An explicit --ads wins over every default below, also while a record is played.
  if (!Ads.empty()) return Ads;
  // A played record brings its own advertisement frames.
  if (!Watch.empty() || !Verify.empty()) return "off";
  // A plain headless run gets "off"; adding --replay or --autoplay makes it "fill", the same as a
  // run in a window.
  return Headless && Replay.empty() && !Autoplay ? "off" : "fill";
}

std::string CommandLine::Usage() {
  std::string usage = "usage: roadgunner [flags]\n";
  // Rows follow in table order; those with an empty help text, such as --at, add nothing.
  for (const Flag& f : Flags()) usage += f.Help;
  return usage;
}
