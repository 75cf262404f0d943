#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

/// JSON-lines record of what a run did, one event a line: {"frame":..,"t":..,"event":..,fields}.
/// Callers test Enabled() before building fields, so a run without a trace pays nothing.
class Trace {
 public:
  using Fields = nlohmann::ordered_json;

  Trace() = default;
  ~Trace();
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

  /// Starts writing to `file` (truncated); false when it cannot be opened.
  bool Open(const std::filesystem::path& file);
  /// Keeps lines in memory, for tests.
  void SetCapture(bool capture) { capture_ = capture; }
  /// A write to the file failed at some point of the run (it said so then).
  bool WriteFailed() const { return writeFailed_; }
  bool Enabled() const { return file_ != nullptr || capture_; }

  /// The frame number and unscaled time stamped on the following events.
  void SetFrame(int64_t frame, double unscaledSeconds) {
    frame_ = frame;
    t_ = unscaledSeconds;
  }
  void Emit(const std::string& event, const Fields& fields = Fields::object());

  const std::vector<nlohmann::json>& Captured() const { return captured_; }
  /// The captured events with this name, in order.
  std::vector<nlohmann::json> Events(const std::string& event) const;

 private:
  std::FILE* file_ = nullptr;
  std::filesystem::path path_;
  bool writeFailed_ = false;
  bool capture_ = false;
  int64_t frame_ = 0;
  double t_ = 0.0;
  std::vector<nlohmann::json> captured_;
};
