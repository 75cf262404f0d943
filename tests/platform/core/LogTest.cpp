// The log file: a header for each run, a time stamp on every line, and a size limit that keeps
// one older file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "Log.h"

namespace fs = std::filesystem;

namespace {

fs::path FreshDir(const std::string& name) {
  fs::path d = fs::path(::testing::TempDir()) / ("log-" + name);
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

std::vector<std::string> Lines(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

const std::string kStamp = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )";

}  // namespace

TEST(LogTest, EachRunStartsWithAHeaderAndEveryLineIsStamped) {
  fs::path file = FreshDir("header") / "game.log";
  for (int run = 0; run < 2; ++run) {
    Log log;
    log.SetEcho(false);
    ASSERT_TRUE(log.OpenFile(file));
    log.Header("9.8.7", "/some/data");
    log.Info("video: offscreen");
    log.Error("CW: Level: something FAILED");
  }
  auto lines = Lines(file);
  ASSERT_EQ(lines.size(), 9u);
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    const size_t at = static_cast<size_t>(run) * 5;
    EXPECT_TRUE(std::regex_match(
        lines[at], std::regex(kStamp + R"(==== roadgunner 9\.8\.7, run started \d{4}-\d\d-\d\d )"
                                       R"(\d\d:\d\d:\d\d ====)")))
        << lines[at];
    EXPECT_TRUE(std::regex_match(lines[at + 1], std::regex(kStamp + "data dir: /some/data")));
    EXPECT_TRUE(std::regex_match(lines[at + 2], std::regex(kStamp + "video: offscreen")));
    EXPECT_TRUE(
        std::regex_match(lines[at + 3], std::regex(kStamp + "ERROR CW: Level: something FAILED")))
        << "the text stays exact behind the stamp";
  }
  EXPECT_EQ(lines[4], "") << "a blank line between runs";
}

TEST(LogTest, PastItsLimitTheFileBecomesTheOneOlderFile) {
  fs::path dir = FreshDir("limit");
  fs::path file = dir / "game.log";
  const std::string line(60, 'x');
  {
    Log log;
    log.SetEcho(false);
    log.SetSizeLimit(1000);
    ASSERT_TRUE(log.OpenFile(file));
    for (int i = 0; i < 40; ++i) {
      log.Info(std::to_string(i) + " " + line);
      EXPECT_LE(fs::file_size(file), 1000u) << i;
    }
  }
  ASSERT_TRUE(fs::exists(dir / "game.log.1"));
  EXPECT_LE(fs::file_size(dir / "game.log.1"), 1000u);
  // Forty lines of about 90 bytes fill the limit thrice: the newest lines are in the file, the
  // ones before in the older file, the first ones gone.
  auto now = Lines(file), older = Lines(dir / "game.log.1");
  ASSERT_FALSE(now.empty());
  EXPECT_NE(now.back().find("39 x"), std::string::npos);
  EXPECT_EQ(std::stoi(older.back().substr(24)) + 1, std::stoi(now.front().substr(24)));
  size_t files = 0;
  for (auto& e : fs::directory_iterator(dir)) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 2u);

  // A run that finds the file already full starts a new one.
  std::ofstream(file, std::ios::app) << std::string(1200, 'y') << "\n";
  {
    Log log;
    log.SetEcho(false);
    log.SetSizeLimit(1000);
    ASSERT_TRUE(log.OpenFile(file));
    log.Header("1", "/d");
  }
  EXPECT_EQ(Lines(file).size(), 2u);
  EXPECT_GT(fs::file_size(dir / "game.log.1"), 1200u);
}
