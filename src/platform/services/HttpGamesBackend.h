#pragma once

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "GamesBackend.h"
#include "GamesOutbox.h"

/// A games server over HTTP (libcurl): 5 s to connect, 10 s a request in all. The device's id
/// and secret live in `<folder>/device.json` (owner-only), made at the first sign-in; tokens live
/// in memory. A 401 refreshes the token once and retries once. Score and achievement reports
/// that do not reach the server wait in the outbox and go out after the next sign-in. Writes carry
/// an Idempotency-Key, the same on each of their sends, so that none lands twice. Calls block; the
/// games service makes them on its worker thread, one at a time.
class HttpGamesBackend : public GamesBackend {
 public:
  struct Settings {
    /// "http://host:port", no trailing slash needed.
    std::string Url;
    std::filesystem::path Folder;
    long ConnectTimeoutMs = 5000;
    long TimeoutMs = 10000;
  };

  explicit HttpGamesBackend(Settings settings);
  ~HttpGamesBackend() override;

  bool Remote() const override { return true; }
  void Abandon() override { abandoned_ = true; }
  GamesStatus SignIn(bool& returning) override;
  GamesStatus ReportScore(const std::string& board, int64_t score, const std::string& requestId,
                          const std::string& run) override;
  GamesStatus ReportProgress(const std::string& id, int percent, const std::string& requestId,
                             bool& unlocked) override;
  GamesStatus TopScores(const std::string& board, int limit, Board& out) override;
  GamesStatus ReadRun(const std::string& board, const std::string& entry,
                      std::string& record) override;
  GamesStatus Achievements(std::vector<AchievementState>& out) override;
  GamesStatus FindSlot(const std::string& name, SlotState& out) override;
  GamesStatus ReadSlot(const std::string& name, std::vector<uint8_t>& data) override;
  GamesStatus CommitSlot(const std::string& name, const SlotState& read, const SlotUpdate& update,
                         std::vector<uint8_t> data, SlotState& answer) override;

  /// Signs in and asks for a code that binds another device to this account.
  GamesStatus LinkCode(std::string& code);
  /// Makes this data folder a new device of the account that `code` came from.
  GamesStatus Join(const std::string& code);
  std::string LastError() const override { return error_; }
  size_t OutboxSize() const { return outbox_.Reports().size(); }

 private:
  struct Answer {
    long Status = 0;
    std::string Body;
    std::map<std::string, std::string> Headers;
  };

  /// One request; Status 0 when nothing came back.
  Answer Send(const std::string& method, const std::string& path, const std::string& body,
              const std::map<std::string, std::string>& headers, bool withToken);
  /// Send, with one refresh and one retry after a 401.
  GamesStatus Call(const std::string& method, const std::string& path, const std::string& body,
                   const std::map<std::string, std::string>& headers, Answer& answer);
  GamesStatus StatusOf(const Answer& answer);
  bool LoadDevice();
  bool SaveDevice();
  GamesStatus Authenticate(const std::string& linkCode);
  bool Refresh();
  GamesStatus Report(const GamesOutbox::Report& report, bool* unlocked);
  void FlushOutbox();

  Settings settings_;
  void* curl_ = nullptr;
  std::string deviceId_;
  std::string secret_;
  std::string access_;
  std::string refresh_;
  GamesOutbox outbox_;
  std::string error_;
  std::atomic<bool> abandoned_{false};
};
