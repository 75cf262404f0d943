#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

/// The game's log and error log. Lines are written exactly as given, to stderr and to the log file.
class Log {
 public:
  struct Line {
    bool Error = false;
    std::string Text;
  };

  Log() = default;
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  void Info(const std::string& text);
  void Error(const std::string& text);

  /// Appends to `file` from now on; false (and a line on stderr) when it cannot be opened.
  bool OpenFile(const std::filesystem::path& file);
  void SetEcho(bool toStderr) { echo_ = toStderr; }
  /// Keeps every line in memory so a test can read them.
  void SetCapture(bool capture) { capture_ = capture; }
  const std::vector<Line>& Captured() const { return captured_; }
  void ClearCaptured() { captured_.clear(); }
  bool HasLine(const std::string& text) const;

 private:
  void Write(bool error, const std::string& text);

  std::FILE* file_ = nullptr;
  bool echo_ = true;
  bool capture_ = false;
  std::vector<Line> captured_;
};
