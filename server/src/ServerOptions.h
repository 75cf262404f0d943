#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Api.h"
#include "HttpServer.h"
#include "PostgresStore.h"
#include "RunVerifier.h"

/// The server's command line.
struct ServerOptions {
  /// "sqlite:PATH" or a PostgreSQL URI.
  std::string Store;
  /// The pool and the statement timeout of a PostgreSQL store.
  PostgresStore::Settings Postgres;
  /// Redis for the ranks ("" keeps them in memory), its key prefix, and whether to fill it from
  /// the store at start even where it holds the ranks.
  std::string RankUrl;
  std::string RankPrefix = "rg";
  bool RebuildRanks = false;
  /// Applies the store's migrations and exits.
  bool MigrateOnly = false;
  std::string CatalogPath;
  std::string LogPath;
  HttpServer::Settings Http;
  Api::Settings Limits;
  RunVerifier::Settings Verifier;
  /// Seeds this many scores on the first leaderboard and exits (load tests).
  long long SeedScores = 0;
  bool Help = false;
  bool Version = false;

  /// The options, or a message naming what is wrong in `error`.
  static std::optional<ServerOptions> Parse(const std::vector<std::string>& args,
                                            std::string& error);
  static std::string Usage();
};
