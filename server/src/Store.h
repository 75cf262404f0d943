#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

/// Leaderboard periods, by the server's UTC clock.
enum class Span { AllTime, Weekly, Daily };

/// What the games server keeps, whatever holds it. Handlers reach storage only through this
/// interface; an implementation binds every value it is given and makes each call atomic. Times
/// are milliseconds since the Unix epoch, UTC. Secrets arrive here already hashed.
/// Failures throw std::runtime_error. Calls come from several threads at once: an
/// implementation keeps itself consistent under them.
class Store {
 public:
  struct Device {
    int64_t AccountId = 0;
    std::string SecretHash;
  };
  struct Account {
    int64_t Id = 0;
    std::string DisplayName;
  };
  enum class TokenKind { Access, Refresh };
  struct Token {
    std::string Hash;
    TokenKind Kind = TokenKind::Access;
    int64_t AccountId = 0;
    /// The refresh chain the token belongs to; reuse of a spent refresh token revokes it all.
    std::string Family;
    int64_t ExpiresAt = 0;
    bool Spent = false;
  };
  struct Score {
    int64_t AccountId = 0;
    int64_t Value = 0;
    int64_t SubmittedAt = 0;
    /// The verified run the score came from; 0 for none.
    int64_t RunId = 0;
  };
  /// A leaderboard report; `Periods` holds the period start (ms) of each span it counts in.
  struct ScoreReport {
    int64_t AccountId = 0;
    std::string Board;
    std::string RequestId;
    int64_t Value = 0;
    int64_t Now = 0;
    std::vector<std::pair<Span, int64_t>> Periods;
    /// The verified run it came from; 0 for none.
    int64_t RunId = 0;
  };
  /// A run sent with a score: queued for the verifier, then verified or refused.
  enum class RunState { Queued = 0, Verified = 1, Refused = 2 };
  struct Run {
    int64_t Id = 0;
    int64_t AccountId = 0;
    std::string Board;
    std::string RequestId;
    int64_t Score = 0;
    /// The run record; only where asked for.
    std::string Record;
    RunState State = RunState::Queued;
    std::string Reason;
    int64_t SubmittedAt = 0;
    int64_t DoneAt = 0;
  };
  struct Achievement {
    std::string Id;
    int Progress = 0;
    std::optional<int64_t> UnlockedAt;
  };
  struct SlotMeta {
    std::string Name;
    int64_t Version = 0;
    int64_t PlayedTimeMs = 0;
    std::string Description;
    int64_t Size = 0;
    int64_t UpdatedAt = 0;
  };
  /// The first answer to a write sent with a request key, kept so that a retry of it is answered
  /// alike without being applied again.
  struct KeptAnswer {
    int64_t AccountId = 0;
    std::string Key;
    /// A hash of the request the key came with; the key with another request is refused.
    std::string Fingerprint;
    int Status = 0;
    /// The answer's headers, as JSON.
    std::string Headers;
    std::string Body;
    int64_t ExpiresAt = 0;
  };
  struct SlotWrite {
    std::vector<uint8_t> Data;
    int64_t PlayedTimeMs = 0;
    std::string Description;
    int64_t Now = 0;
    /// Kept with the write, in its transaction, when the write lands.
    std::optional<KeptAnswer> Answer = std::nullopt;
  };

  virtual ~Store() = default;

  // Accounts and devices.
  virtual std::optional<Device> FindDevice(const std::string& deviceId) = 0;
  /// A new account with its first device.
  virtual Account CreateAccount(const std::string& deviceId, const std::string& secretHash,
                                int64_t now) = 0;
  /// Binds another device to an existing account.
  virtual void AddDevice(int64_t accountId, const std::string& deviceId,
                         const std::string& secretHash, int64_t now) = 0;

  // Tokens.
  virtual void PutToken(const Token& token) = 0;
  virtual std::optional<Token> FindToken(const std::string& hash) = 0;
  /// Marks a refresh token spent; false when it already was (or is unknown).
  virtual bool SpendToken(const std::string& hash) = 0;
  virtual void RevokeFamily(const std::string& family) = 0;
  /// Forgets tokens, link codes and kept answers that expired before `now`.
  virtual void DropExpiredTokens(int64_t now) = 0;

  // Link codes: one use each, until they expire.
  virtual void PutLinkCode(const std::string& hash, int64_t accountId, int64_t expiresAt) = 0;
  /// The account of a code not yet used nor expired, which it uses up.
  virtual std::optional<int64_t> TakeLinkCode(const std::string& hash, int64_t now) = 0;

  // Leaderboards: the best score of each account in each period.
  /// Keeps the better of the stored and the reported score in each period. Nothing changes for a
  /// request id this account already reported (false then).
  virtual bool ReportScore(const ScoreReport& report) = 0;
  virtual void EachScore(const std::string& board, Span span, int64_t periodStart,
                         const std::function<void(const Score&)>& visit) = 0;
  /// Seeds scores in bulk (tools and load tests), creating an account for each.
  virtual void SeedScores(const std::string& board, int64_t count, int64_t now) = 0;

  // Runs sent with scores: a queue that survives a restart, and the audit of what came of each.
  /// Queues `run` (its Id, State, Reason and DoneAt are ignored) and gives its id; a request id
  /// this account already sent a run under gives that run's id, with nothing changed, and
  /// `fresh` false.
  virtual int64_t AddRun(const Run& run, bool& fresh) = 0;
  /// The oldest queued run, record included.
  virtual std::optional<Run> NextQueuedRun() = 0;
  virtual void FinishRun(int64_t id, RunState state, const std::string& reason, int64_t now) = 0;
  virtual std::optional<Run> FindRun(int64_t id, bool withRecord) = 0;
  /// Of these accounts' best scores in one period, those ranked from a verified run: account to
  /// run id.
  virtual std::unordered_map<int64_t, int64_t> RunsOf(const std::string& board, Span span,
                                                      int64_t periodStart,
                                                      const std::vector<int64_t>& accounts) = 0;
  /// The account's newest run on `board`, without its record.
  virtual std::optional<Run> LatestRun(int64_t accountId, const std::string& board) = 0;

  // Achievements.
  virtual std::vector<Achievement> Achievements(int64_t accountId) = 0;
  /// Raises progress (it never goes down), stamping the unlock when it first reaches 100; the
  /// achievement as it then is. A known request id changes nothing.
  virtual Achievement ReportProgress(int64_t accountId, const std::string& id, int progress,
                                     const std::string& requestId, int64_t now) = 0;

  // Answers kept by request key.
  /// The answer kept for this account's key, unless it has expired.
  virtual std::optional<KeptAnswer> FindAnswer(int64_t accountId, const std::string& key,
                                               int64_t now) = 0;
  /// Keeps `answer`; a key already kept stays as it was.
  virtual void KeepAnswer(const KeptAnswer& answer) = 0;

  // Saved games, kept in versions.
  virtual std::vector<SlotMeta> Slots(int64_t accountId) = 0;
  virtual std::optional<SlotMeta> FindSlot(int64_t accountId, const std::string& name) = 0;
  /// The current bytes, or those of one kept version.
  virtual std::optional<std::vector<uint8_t>> SlotData(int64_t accountId, const std::string& name,
                                                       std::optional<int64_t> version) = 0;
  virtual std::vector<SlotMeta> SlotVersions(int64_t accountId, const std::string& name) = 0;
  /// Writes version `expected` + 1 if the current version is `expected` (0: no slot yet), keeping
  /// the newest `keep` versions; nullopt, with nothing written, otherwise.
  virtual std::optional<SlotMeta> PutSlot(int64_t accountId, const std::string& name,
                                          int64_t expected, const SlotWrite& write, int keep) = 0;
};
