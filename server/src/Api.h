#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Catalog.h"
#include "HttpExchange.h"
#include "LockedRanks.h"
#include "MemoryRanks.h"
#include "Ranks.h"
#include "RateLimiter.h"
#include "RunVerifier.h"
#include "Store.h"

class RunQueue;

/// The games API's routes over a Store: each handler checks its request, takes the account from
/// the bearer token (never from the request), and calls the store; ranks and pages come from
/// Ranks (in memory, or shared in Redis), filled from the store. Calls may come from several
/// threads (and the verification worker): a store that is not thread-safe is reached under one
/// lock, and the ranks under another, so that on a thread-safe store (both are) requests wait
/// for each other only at the ranks' writes.
class Api : public HttpHandler {
 public:
  struct Settings {
    /// Requests a minute a client may make, by address, by account, and by address on the
    /// sign-in routes (0: no limit).
    double PerAddressPerMinute = 1200;
    double PerAccountPerMinute = 600;
    double SignInPerAddressPerMinute = 60;
    int64_t AccessTokenSeconds = 3600;
    int64_t RefreshTokenSeconds = 30LL * 86400;
    int64_t LinkCodeSeconds = 600;
    /// Scores come with their run records and are ranked once a replay reaches them.
    bool VerifyRuns = false;
  };
  /// Milliseconds since the Unix epoch, UTC.
  using Clock = std::function<int64_t()>;

  /// Ranks in this process's memory.
  Api(Store& store, Catalog catalog, Settings settings, Clock clock);
  /// Ranks held by `ranks`, which must outlive the Api.
  Api(Store& store, Ranks& ranks, Catalog catalog, Settings settings, Clock clock);

  size_t BodyLimit(const std::string& method, const std::string& path) const override;
  HttpResponse Handle(const HttpRequest& request) override;
  HttpResponse Refusal(int status, const std::string& message) const override;

  static int64_t SystemClock();
  /// Counts the rate limits through `shared` (which must outlive the Api), with every instance
  /// that shares it.
  void ShareLimits(RateLimiter::Shared& shared);

  // The verifier's worker (RunQueue).
  /// Told of every run queued.
  void SetRunQueue(RunQueue* queue) { queue_ = queue; }
  std::optional<Store::Run> TakeQueuedRun();
  /// Keeps the outcome in the audit, and ranks the score of a verified run.
  void FinishRun(const Store::Run& run, const RunVerifier::Outcome& outcome);

 private:
  struct Call;
  using Handler = HttpResponse (Api::*)(Call&);
  struct Route {
    const char* Method;
    const char* Pattern;
    size_t BodyLimit;
    bool SignedIn;
    Handler Run;
    /// A write whose first answer is kept under the request's Idempotency-Key.
    bool Keyed = false;
  };

  Api(Store& store, std::unique_ptr<MemoryRanks> own, Ranks* shared, Catalog catalog,
      Settings settings, Clock clock);

  static const std::vector<Route>& Routes();
  static const Route* Match(const std::string& method, const std::string& path,
                            std::vector<std::string>* params);

  HttpResponse SignInDevice(Call& call);
  HttpResponse Refresh(Call& call);
  HttpResponse LinkCode(Call& call);
  HttpResponse GetCatalog(Call& call);
  HttpResponse SubmitScore(Call& call);
  HttpResponse ListScores(Call& call);
  HttpResponse ScoresAroundMe(Call& call);
  HttpResponse MyScore(Call& call);
  HttpResponse GetRun(Call& call);
  /// SubmitScore's, when runs are verified: the run is queued and nothing ranked yet.
  HttpResponse QueueRun(Call& call, const Catalog::Leaderboard& board, const nlohmann::json& body,
                        int64_t score, const std::string& requestId);
  /// Entries as the answers list them, each saying whether a verified run is behind it.
  nlohmann::json EntriesJson(const Ranks::Period& period, const std::vector<Ranks::Entry>& page,
                             int64_t firstRank, int64_t me);
  HttpResponse ListAchievements(Call& call);
  HttpResponse ReportProgress(Call& call);
  HttpResponse ListSlots(Call& call);
  HttpResponse GetSlot(Call& call);
  HttpResponse GetSlotData(Call& call);
  HttpResponse PutSlotData(Call& call);
  HttpResponse ListSlotVersions(Call& call);
  HttpResponse GetSlotVersionData(Call& call);
  HttpResponse Health(Call& call);
  /// Runs a keyed route once per key: a retry gets the kept answer.
  HttpResponse RunOnce(Call& call, const Route& route);

  int64_t Authenticate(const HttpRequest& request, int64_t now);
  HttpResponse IssueTokens(int64_t accountId, const std::string& family, int64_t now);
  const Catalog::Leaderboard& FindBoard(const std::string& id) const;
  /// The period of `board` and `span` that holds `now`.
  static Ranks::Period PeriodOf(const std::string& board, Span span, int64_t now);
  std::string NameOf(int64_t accountId);
  /// The account's entry and rank in `period`, of one moment.
  std::pair<std::optional<Ranks::Entry>, std::optional<int64_t>> BestAndRank(
      const Ranks::Period& period, int64_t accountId);

  Store& store_;
  Catalog catalog_;
  Settings settings_;
  Clock clock_;
  RateLimiter perAddress_;
  RateLimiter perAccount_;
  RateLimiter signIns_;
  std::unique_ptr<MemoryRanks> ownRanks_;
  LockedRanks ranks_;
  /// Around the names and the time of the last pruning.
  std::mutex namesMutex_;
  std::unordered_map<int64_t, std::string> names_;
  int64_t lastPrune_ = 0;
  RunQueue* queue_ = nullptr;
};
