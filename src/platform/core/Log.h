#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

/// The game's log and error log. Lines are written exactly as given to stderr, and to the log
/// file behind the local time (error lines marked), with a header that starts each run. The file
/// is kept under a size limit: past it, it becomes "<file>.1" (the one older file kept) and a new
/// one starts.
class Log {
 public:
  struct Line {
    bool Error = false;
    std::string Text;
  };
  static constexpr uintmax_t kDefaultSizeLimit = 1024 * 1024;

  Log() = default;
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  void Info(const std::string& text);
  void Error(const std::string& text);

  /// Appends to `file` from now on; false (and a line on stderr) when it cannot be opened.
  bool OpenFile(const std::filesystem::path& file);
  void SetSizeLimit(uintmax_t bytes) { sizeLimit_ = bytes; }
  /// The first lines of a run: a rule with the version and the local date and time, then the
  /// data folder. A blank line parts it from the run before in the file.
  void Header(const std::string& version, const std::filesystem::path& dataDir);
  void SetEcho(bool toStderr) { echo_ = toStderr; }
  /// A write to the file failed at some point of the run (it said so then).
  bool WriteFailed() const { return writeFailed_; }
  /// Keeps every line in memory so a test can read them.
  void SetCapture(bool capture) { capture_ = capture; }
  const std::vector<Line>& Captured() const { return captured_; }
  void ClearCaptured() { captured_.clear(); }
  bool HasLine(const std::string& text) const;

 private:
  void Write(bool error, const std::string& text);
  void WriteFile(const std::string& line);
  /// Moves a full file aside as the one older file and starts an empty one.
  void Rotate();

  std::FILE* file_ = nullptr;
  std::filesystem::path path_;
  // A device that refuses writes is named once, not at every line.
  bool writeFailed_ = false;
  uintmax_t size_ = 0;
  uintmax_t sizeLimit_ = kDefaultSizeLimit;
  bool echo_ = true;
  bool capture_ = false;
  std::vector<Line> captured_;
};
