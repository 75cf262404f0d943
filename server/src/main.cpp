/*
 * Starts the games server: it reads the options, opens the store, then either does one job
 * (migrate or seed) and exits, or joins the API, the optional Redis parts and the run queue and
 * serves until Run returns. Later objects are given references to earlier ones, so the order of
 * declaration is also the order of lifetimes. Bad options exit with 2; an exception during start
 * or service exits with 1.
 */
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "Api.h"
#include "Catalog.h"
#include "HttpServer.h"
#include "Periods.h"
#include "RedisLimits.h"
#include "RedisRanks.h"
#include "RequestLog.h"
#include "RunQueue.h"
#include "RunVerifier.h"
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
  // libsodium must be initialised before its functions are used, so this precedes the store and
  // the API.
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
    // Open has already migrated the store, so only the report is left.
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
    // Declared outside the if so that they outlive the API, which is given references to them;
    // both stay null without a rank URL.
    std::unique_ptr<RedisRanks> ranks;
    std::unique_ptr<RedisLimits> sharedLimits;
    if (!options->RankUrl.empty()) {
      sharedLimits = std::make_unique<RedisLimits>(
          RedisLimits::Settings{options->RankUrl, options->RankPrefix});
      ranks = std::make_unique<RedisRanks>(
          store, RedisRanks::Settings{options->RankUrl, options->RankPrefix, 500, 5});
      if (options->RebuildRanks) {
        // One reading of the clock serves all boards, so a rebuild that runs past midnight still
        // fills the periods of a single moment.
        int64_t now = Api::SystemClock();
        for (const auto& board : catalog.Leaderboards) {
          for (Span span : {Span::AllTime, Span::Weekly, Span::Daily}) {
            ranks->Rebuild({board.Id, span, Periods::StartOf(span, now)});
          }
        }
        log.Note("ranks rebuilt from the store");
      }
    }
    RunVerifier verifier(options->Verifier);
    Api::Settings limits = options->Limits;
    // Taken from the verifier itself, so the API's setting agrees with whether a queue is made
    // below.
    limits.VerifyRuns = verifier.Enabled();
    // Only the chosen branch runs, so the catalog is moved once; it must not be read after this.
    Api api = ranks ? Api(store, *ranks, std::move(catalog), limits, &Api::SystemClock)
                    : Api(store, std::move(catalog), limits, &Api::SystemClock);
    if (sharedLimits) api.ShareLimits(*sharedLimits);
    // Before the listener and after the API: it stops before either goes.
    std::unique_ptr<RunQueue> queue;
    if (verifier.Enabled()) {
      std::string line;
      for (std::istringstream lines(verifier.Describe()); std::getline(lines, line);)
        log.Note(line);
      queue = std::make_unique<RunQueue>(api, verifier, log);
      // The queue needs the API when it is built, so the API learns of it afterwards by a plain
      // pointer; `queue` stays the owner.
      api.SetRunQueue(queue.get());
    }
    HttpServer server(api, log, options->Http);
    std::printf("listening on %s:%u\n", options->Http.Address.c_str(), server.Port());
    // Output to a pipe is buffered in full, so without the flush a process waiting for this line
    // would not see it.
    std::fflush(stdout);
    log.Note("listening on " + options->Http.Address + ":" + std::to_string(server.Port()) +
             ", store " + StoreUrl::Redacted(options->Store));
    server.Run();
    server.IgnoreStopSignals();
    log.Note("stopped");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "roadgunner-server: %s\n", e.what());
    return 1;
  }
  return 0;
}
