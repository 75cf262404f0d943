#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

/// The flags of `roadgunner`. Parse fails with a one-line message for anything it does not know.
struct CommandLine {
  bool Headless = false;
  std::optional<int64_t> Frames;
  std::optional<double> Seconds;
  int Fps = 60;
  std::filesystem::path DataDir;
  uint32_t Seed = 1;
  std::filesystem::path LogFile;
  std::filesystem::path TraceFile;
  std::filesystem::path Assets;
  /// Input files (see InputFile): played into the input layer, and written from the run.
  std::filesystem::path Replay;
  std::filesystem::path Record;
  /// A battle's run record (see RunRecord): played again in the window, or headless to print
  /// the score it reaches.
  std::filesystem::path Watch;
  std::filesystem::path Verify;
  /// The games service's answer to a sign-in: "accept", "decline" or "offline".
  std::string GamesSignIn = "accept";
  /// Where the games service keeps games.db; empty: DataDir/games-service.
  std::filesystem::path GamesDir;
  /// A games server ("http://host:port"); empty: the games service on this machine.
  std::string GamesUrl;
  /// With GamesUrl: print a code that joins another device to this account, or use one.
  bool GamesLink = false;
  std::string GamesJoin;
  /// What the advertising client's loads do: "fill", "nofill", "slow" or "off"; empty when not
  /// given (AdsMode says which then).
  std::string Ads;
  /// Straight into a battle: game mode and level (developer flag).
  std::optional<std::pair<int, int>> Battle;
  /// The game plays itself (the game's own player, when it brings one): --battles N stops after
  /// N battles, --until GOAL once the goal is reached (goals are the game's).
  bool Autoplay = false;
  std::optional<int> Battles;
  std::string Until;
  /// Frame-time readout: an overlay in a window, and the whole run's figures at its end.
  bool Stats = false;
  bool Help = false;
  bool Version = false;
  // The window's.
  bool Fullscreen = false;
  int WindowWidth = 540;
  int WindowHeight = 960;
  std::filesystem::path Screenshot;
  std::optional<double> ScreenshotAt;

  /// Parses argv; on failure returns the message (without usage) and leaves defaults elsewhere.
  static std::optional<std::string> Parse(const std::vector<std::string>& args, CommandLine& out);
  static std::string Usage();
  /// --ads, or its default: "off" in a headless run with no one to press (no --replay, no
  /// --autoplay), since nothing would ever close an interstitial there; "fill" otherwise.
  std::string AdsMode() const;
};
