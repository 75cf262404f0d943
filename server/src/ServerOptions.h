#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Api.h"
#include "HttpServer.h"

/// The server's command line.
struct ServerOptions {
  std::string StorePath;
  std::string CatalogPath;
  std::string LogPath;
  HttpServer::Settings Http;
  Api::Settings Limits;
  /// Seeds this many scores on the first leaderboard and exits (load tests).
  long long SeedScores = 0;
  bool Help = false;
  bool Version = false;

  /// The options, or a message naming what is wrong in `error`.
  static std::optional<ServerOptions> Parse(const std::vector<std::string>& args,
                                            std::string& error);
  static std::string Usage();
};
