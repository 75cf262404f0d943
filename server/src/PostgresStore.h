#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Store.h"

/// The store for many instances: PostgreSQL, reached through a pool of connections, so that it
/// is thread-safe and calls from several requests run side by side. Every statement is prepared
/// and bound, and runs under a statement timeout. A lost connection or a timeout throws
/// StoreUnavailable and the connection is made again at its next use.
class PostgresStore : public Store {
 public:
  struct Settings {
    /// A libpq connection URI or key=value string.
    std::string Url;
    int PoolSize = 8;
    int StatementTimeoutMs = 2000;
    int ConnectTimeoutSeconds = 3;
    /// How long a call waits for a free connection before it gives up.
    int AcquireTimeoutMs = 2000;
    /// Apply the migrations the database lacks; without, a database behind is refused.
    bool Migrate = true;
  };

  /// Connects once and migrates (or checks the schema); throws std::runtime_error when it cannot.
  explicit PostgresStore(Settings settings);
  ~PostgresStore() override;
  PostgresStore(const PostgresStore&) = delete;
  PostgresStore& operator=(const PostgresStore&) = delete;

  int SchemaVersion();

  std::optional<Device> FindDevice(const std::string& deviceId) override;
  Account CreateAccount(const std::string& deviceId, const std::string& secretHash,
                        int64_t now) override;
  void AddDevice(int64_t accountId, const std::string& deviceId, const std::string& secretHash,
                 int64_t now) override;

  void PutToken(const Token& token) override;
  std::optional<Token> FindToken(const std::string& hash) override;
  bool SpendToken(const std::string& hash) override;
  void RevokeFamily(const std::string& family) override;
  void DropExpiredTokens(int64_t now) override;

  void PutLinkCode(const std::string& hash, int64_t accountId, int64_t expiresAt) override;
  std::optional<int64_t> TakeLinkCode(const std::string& hash, int64_t now) override;

  bool ReportScore(const ScoreReport& report) override;
  void EachScore(const std::string& board, Span span, int64_t periodStart,
                 const std::function<void(const Score&)>& visit) override;
  void SeedScores(const std::string& board, int64_t count, int64_t now) override;

  int64_t AddRun(const Run& run, bool& fresh) override;
  std::optional<Run> NextQueuedRun() override;
  void FinishRun(int64_t id, RunState state, const std::string& reason, int64_t now) override;
  std::optional<Run> FindRun(int64_t id, bool withRecord) override;
  std::optional<Run> LatestRun(int64_t accountId, const std::string& board) override;
  std::unordered_map<int64_t, int64_t> RunsOf(const std::string& board, Span span,
                                              int64_t periodStart,
                                              const std::vector<int64_t>& accounts) override;

  std::vector<Achievement> Achievements(int64_t accountId) override;
  Achievement ReportProgress(int64_t accountId, const std::string& id, int progress,
                             const std::string& requestId, int64_t now) override;

  std::optional<KeptAnswer> FindAnswer(int64_t accountId, const std::string& key,
                                       int64_t now) override;
  void KeepAnswer(const KeptAnswer& answer) override;

  std::vector<SlotMeta> Slots(int64_t accountId) override;
  std::optional<SlotMeta> FindSlot(int64_t accountId, const std::string& name) override;
  std::optional<std::vector<uint8_t>> SlotData(int64_t accountId, const std::string& name,
                                               std::optional<int64_t> version) override;
  std::vector<SlotMeta> SlotVersions(int64_t accountId, const std::string& name) override;
  std::optional<SlotMeta> PutSlot(int64_t accountId, const std::string& name, int64_t expected,
                                  const SlotWrite& write, int keep) override;

 private:
  class Connection;
  class Lease;

  Lease Take();
  void Give(std::unique_ptr<Connection> connection);
  void Migrate(Lease& lease);

  Settings settings_;
  std::mutex mutex_;
  std::condition_variable freed_;
  std::vector<std::unique_ptr<Connection>> idle_;
  int open_ = 0;
};
