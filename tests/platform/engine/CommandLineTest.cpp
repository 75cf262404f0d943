// The flags: what each one reads, and the one-line message a bad one is told.
#include <gtest/gtest.h>

#include <regex>

#include "CommandLine.h"

namespace {

// Feeds argument lists to CommandLine::Parse and looks at what comes back: an optional error text,
// unset when the list was accepted, and the object the values were written into. One long list is
// read back field by field, and a table pairs refused lists with their exact messages. The flags
// found in the usage text are then parsed one at a time to show that none is unknown. Joined puts
// a list back on one line, so that a failing case can be recognised in the test output.
std::string Joined(const std::vector<std::string>& args) {
  std::string s;
  for (const auto& a : args) s += (s.empty() ? "" : " ") + a;
  return s;
}

// Every flag the usage names, wherever it names one.
std::vector<std::string> FlagsInUsage() {
  const std::string usage = CommandLine::Usage();
  // Two hyphens, a small letter, then small letters and hyphens: the match ends at a space, an
  // equals sign or a digit. The short -h does not match, and a flag the usage names twice is
  // listed twice.
  const std::regex flag("--[a-z][a-z-]*");
  std::vector<std::string> flags;
  for (auto it = std::sregex_iterator(usage.begin(), usage.end(), flag);
       it != std::sregex_iterator(); ++it)
    flags.push_back(it->str());
  return flags;
}

}  // namespace

TEST(CommandLineTest, GoodValuesLandInTheirFields) {
  CommandLine c;
  // --headless on its own below: a headless run refuses --screenshot.
  ASSERT_FALSE(CommandLine::Parse({"--fps",
                                   "30",
                                   "--frames",
                                   "0",
                                   "--seconds",
                                   "2.5",
                                   "--seed",
                                   "4294967295",
                                   "--data-dir",
                                   "d",
                                   "--log-file",
                                   "l",
                                   "--trace",
                                   "t",
                                   "--assets",
                                   "a",
                                   "--games-service",
                                   "offline",
                                   "--games-dir",
                                   "g",
                                   "--replay",
                                   "r",
                                   "--record",
                                   "w",
                                   "--ads",
                                   "slow",
                                   "--battle",
                                   "3:1",
                                   "--autoplay",
                                   "--battles",
                                   "2",
                                   "--until",
                                   "goal",
                                   "--window",
                                   "90x160",
                                   "--fullscreen",
                                   "--screenshot",
                                   "s.png",
                                   "--at",
                                   "0",
                                   "--stats",
                                   "-h",
                                   "--version"},
                                  c));
  // Several values sit on the edge of what is accepted: 4294967295 is the largest 32-bit seed, 0
  // is a valid frame count and screenshot time, and a width of 90 passes where the table below has
  // 89 refused.
  EXPECT_FALSE(c.Headless);
  EXPECT_EQ(c.Fps, 30);
  EXPECT_EQ(c.Frames, 0);
  // An exact comparison is fine here, since 2.5 has an exact binary form.
  EXPECT_EQ(c.Seconds, 2.5);
  EXPECT_EQ(c.Seed, 4294967295u);
  EXPECT_EQ(c.DataDir, "d");
  EXPECT_EQ(c.LogFile, "l");
  EXPECT_EQ(c.TraceFile, "t");
  EXPECT_EQ(c.Assets, "a");
  EXPECT_EQ(c.GamesSignIn, "offline");
  EXPECT_EQ(c.GamesDir, "g");
  EXPECT_EQ(c.Replay, "r");
  EXPECT_EQ(c.Record, "w");
  EXPECT_EQ(c.Ads, "slow");
  EXPECT_EQ(c.Battle, std::make_pair(3, 1));
  EXPECT_TRUE(c.Autoplay);
  EXPECT_EQ(c.Battles, 2);
  EXPECT_EQ(c.Until, "goal");
  EXPECT_EQ(c.WindowWidth, 90);
  EXPECT_EQ(c.WindowHeight, 160);
  EXPECT_TRUE(c.Fullscreen);
  EXPECT_EQ(c.Screenshot, "s.png");
  EXPECT_EQ(c.ScreenshotAt, 0.0);
  EXPECT_TRUE(c.Stats);
  EXPECT_TRUE(c.Help);
  EXPECT_TRUE(c.Version);
  // c still holds the screenshot from the first call when this one starts, and --headless must be
  // accepted all the same: the clash between the two counts only within one argument list.
  ASSERT_FALSE(CommandLine::Parse({"--headless"}, c));
  EXPECT_TRUE(c.Headless);
}

TEST(CommandLineTest, ABadFlagOrValueIsToldInOneLineAndChangesNothing) {
  // Args holds the arguments alone, without a program name in front. Message is compared whole, so
  // a change of wording in Parse has to be made here too.
  struct Case {
    std::vector<std::string> Args;
    const char* Message;
  };
  // Numbers are tried just outside their range: 0 and 1001 for 1 to 1000, and 4294967296, one more
  // than 32 bits hold. "nan" and "inf" are here because common number parsers read them as valid
  // floating-point values. The --record case spells the replay file as ./in.jsonl, so comparing
  // the two texts as they stand would not notice that they name the same file.
  const Case cases[] = {
      {{"--bogus"}, "unknown flag \"--bogus\""},
      {{"headless"}, "unknown flag \"headless\""},
      {{"--headless", "--fps"}, "--fps needs a value"},
      {{"--fps", "0"}, "--fps needs 1 to 1000, got \"0\""},
      {{"--fps", "1001"}, "--fps needs 1 to 1000, got \"1001\""},
      {{"--frames", "-3"}, "--frames needs a whole number of frames, got \"-3\""},
      {{"--frames", "2x"}, "--frames needs a whole number of frames, got \"2x\""},
      {{"--seconds", "nan"}, "--seconds needs a number of seconds, got \"nan\""},
      {{"--seconds", "-1"}, "--seconds needs a number of seconds, got \"-1\""},
      {{"--at", "inf"}, "--at needs a number of seconds, got \"inf\""},
      {{"--seed", "4294967296"},
       "--seed needs a whole number from 0 to 4294967295, got \"4294967296\""},
      {{"--seed", "-1"}, "--seed needs a whole number from 0 to 4294967295, got \"-1\""},
      {{"--window", "10by20"}, "--window needs WIDTHxHEIGHT, such as 540x960, got \"10by20\""},
      {{"--window", "89x160"}, "--window needs WIDTHxHEIGHT, such as 540x960, got \"89x160\""},
      {{"--window", "540x16385"},
       "--window needs WIDTHxHEIGHT, such as 540x960, got \"540x16385\""},
      {{"--games-service", "maybe"},
       "--games-service needs accept, decline or offline, got \"maybe\""},
      {{"--ads", "some"}, "--ads needs fill, nofill, slow or off, got \"some\""},
      {{"--ads", ""}, "--ads needs fill, nofill, slow or off, got \"\""},
      {{"--autoplay", "--battles", "0"},
       "--battles needs a whole number of battles from 1, got \"0\""},
      {{"--autoplay", "--until", ""}, "--until needs a goal"},
      {{"--data-dir", ""}, "--data-dir needs a path"},
      {{"--log-file", ""}, "--log-file needs a path"},
      {{"--trace", ""}, "--trace needs a path"},
      {{"--assets", ""}, "--assets needs a path"},
      {{"--games-dir", ""}, "--games-dir needs a path"},
      {{"--replay", ""}, "--replay needs a path"},
      {{"--record", ""}, "--record needs a path"},
      {{"--screenshot", ""}, "--screenshot needs a path"},
      // The first fault is the one told.
      {{"--fps", "0", "--bogus"}, "--fps needs 1 to 1000, got \"0\""},
      // Flags that only go together.
      {{"--battles", "2"}, "--battles and --until go with --autoplay"},
      {{"--until", "goal"}, "--battles and --until go with --autoplay"},
      {{"--screenshot", "a.png"}, "--screenshot FILE and --at SECONDS go together"},
      {{"--at", "1"}, "--screenshot FILE and --at SECONDS go together"},
      {{"--headless", "--screenshot", "a.png", "--at", "1"},
       "--screenshot needs a window, and --headless draws nothing (SDL_VIDEODRIVER=offscreen "
       "gives a window without a screen)"},
      {{"--replay", "in.jsonl", "--record", "./in.jsonl"},
       "--record would overwrite the --replay file"},
      {{"--games-link"}, "--games-link needs --games-url"},
      {{"--games-join", "AbCd1234"}, "--games-join needs --games-url"},
#ifndef __EMSCRIPTEN__
      // (The browser build refuses --games-url itself first.)
      {{"--games-url", "http://127.0.0.1:1", "--games-link", "--games-join", "AbCd1234"},
       "--games-link and --games-join go one at a time"},
#endif
      {{"--watch", "a.run", "--verify", "b.run"}, "--watch and --verify go one at a time"},
      {{"--verify", "a.run", "--battle", "1:1"},
       "--verify plays a record alone: no --replay, --record, --autoplay or --battle"},
      {{"--watch", "a.run", "--replay", "in.jsonl"},
       "--watch plays a record alone: no --replay, --record, --autoplay or --battle"},
      {{"--watch", "a.run", "--headless"}, "--watch needs the window; use --verify headless"},
  };
  for (const Case& c : cases) {
    CommandLine out;
    // No case passes 7, so it shows whether a refused list wrote to the field. With "--fps 0", for
    // example, out.Fps must still be 7 afterwards and not 0.
    out.Fps = 7;
    auto error = CommandLine::Parse(c.Args, out);
    // This has to stop the test when no error came back, because the next lines read through the
    // optional.
    ASSERT_TRUE(error) << Joined(c.Args);
    EXPECT_EQ(*error, c.Message) << Joined(c.Args);
    EXPECT_EQ(error->find('\n'), std::string::npos) << Joined(c.Args);
    EXPECT_EQ(out.Fps, 7) << Joined(c.Args);
  }
}

TEST(CommandLineTest, EveryFlagTheUsageNamesIsRead) {
  const std::vector<std::string> flags = FlagsInUsage();
  // Without a lower bound, a usage text in which the pattern found nothing would leave the loop
  // empty and the test would pass. The count includes repeats.
  EXPECT_GE(flags.size(), 24u);
  for (const std::string& flag : flags) {
    CommandLine out;
    // The flag is given without its value, so "--fps needs a value" is a good answer here. No
    // error at all becomes an empty text, in which the search finds nothing. The *error in the
    // failure message is evaluated only when "unknown flag" was found, and then the optional is
    // set.
    auto error = CommandLine::Parse({flag}, out);
    // Alone, a flag either parses, wants its value or its partner; it is never unknown.
    EXPECT_EQ(error.value_or("").find("unknown flag"), std::string::npos) << *error;
  }
}
