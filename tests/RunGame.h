#pragma once

// Running the built executable as a player or a tool would, for end-to-end tests.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

struct RunResult {
  int Code;
  std::string Err;
};

/// Runs `ENV roadgunner FLAGS` (ENV: "NAME=value " settings, or empty); stdout is dropped,
/// stderr kept.
inline RunResult RunGameWithEnv(const std::string& env, const std::string& flags) {
  // One file per test: ctest runs tests side by side.
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::filesystem::path err =
      std::filesystem::path(::testing::TempDir()) /
      (std::string(test->test_suite_name()) + "." + test->name() + ".stderr");
  std::string cmd =
      env + std::string(ROADGUNNER_EXE) + " " + flags + " >/dev/null 2>" + err.string();
  int status = std::system(cmd.c_str());
  std::ifstream in(err);
  std::stringstream s;
  s << in.rdbuf();
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, s.str()};
}

/// Runs `roadgunner FLAGS`; stdout is dropped, stderr kept.
inline RunResult RunGame(const std::string& flags) { return RunGameWithEnv("", flags); }

/// An empty folder under the test temp dir.
inline std::filesystem::path FreshDir(const std::string& name) {
  std::filesystem::path d = std::filesystem::path(::testing::TempDir()) / name;
  std::filesystem::remove_all(d);
  std::filesystem::create_directories(d);
  return d;
}
