#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

/// Reports the games server has not taken yet (made offline, or lost to the network), kept in
/// `<folder>/outbox.jsonl` with their request ids so that sending one twice counts once.
/// Every change rewrites the file whole (a temporary file renamed over it), so a crash leaves
/// the old list or the new one.
class GamesOutbox {
 public:
  struct Report {
    /// "score" or "achievement".
    std::string Kind;
    std::string Id;
    int64_t Value = 0;
    std::string RequestId;
    /// A score's run record, in base64; empty when it has none.
    std::string Run;
  };

  /// A damaged line is dropped with a note in `Problems()`; the rest is kept.
  explicit GamesOutbox(std::filesystem::path folder);

  void Add(const Report& report);
  const std::vector<Report>& Reports() const { return reports_; }
  /// Forgets the reports whose request ids are in `sent`.
  void Remove(const std::vector<std::string>& sent);
  const std::vector<std::string>& Problems() const { return problems_; }

 private:
  void Save();

  std::filesystem::path file_;
  std::vector<Report> reports_;
  std::vector<std::string> problems_;
};
