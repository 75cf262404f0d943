#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "Api.h"
#include "Catalog.h"
#include "HttpServer.h"
#include "RequestLog.h"
#include "Secrets.h"
#include "ServerOptions.h"
#include "StoreUrl.h"

int main(int argc, char** argv) {
  std::string error;
  auto options = ServerOptions::Parse(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::fprintf(stderr, "roadgunner-server: %s\n", error.c_str());
    return 2;
  }
  if (options->Help) {
    std::fputs(ServerOptions::Usage().c_str(), stdout);
    return 0;
  }
  if (options->Version) {
    std::printf("roadgunner-server %s\n", ROADGUNNER_VERSION);
    return 0;
  }
  if (!Secrets::Init()) {
    std::fprintf(stderr, "roadgunner-server: libsodium cannot start\n");
    return 1;
  }
  try {
    Catalog catalog = Catalog::Default();
    if (!options->CatalogPath.empty()) {
      std::ifstream in(options->CatalogPath);
      if (!in) throw std::runtime_error(options->CatalogPath + ": cannot read the catalog");
      std::ostringstream text;
      text << in.rdbuf();
      catalog = Catalog::Parse(text.str());
    }
    std::unique_ptr<Store> opened = StoreUrl::Open(options->Store, options->Postgres);
    Store& store = *opened;
    if (options->MigrateOnly) {
      std::printf("migrated %s\n", StoreUrl::Redacted(options->Store).c_str());
      return 0;
    }
    if (options->SeedScores > 0) {
      if (catalog.Leaderboards.empty()) throw std::runtime_error("the catalog has no leaderboard");
      store.SeedScores(catalog.Leaderboards.front().Id, options->SeedScores, Api::SystemClock());
      std::printf("seeded %lld scores\n", options->SeedScores);
      return 0;
    }
    RequestLog log(options->LogPath);
    Api api(store, std::move(catalog), options->Limits, &Api::SystemClock);
    HttpServer server(api, log, options->Http);
    std::printf("listening on %s:%u\n", options->Http.Address.c_str(), server.Port());
    std::fflush(stdout);
    log.Note("listening on " + options->Http.Address + ":" + std::to_string(server.Port()) +
             ", store " + StoreUrl::Redacted(options->Store));
    server.Run();
    log.Note("stopped");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "roadgunner-server: %s\n", e.what());
    return 1;
  }
  return 0;
}
