/*
 * Writes events as JSON lines to a file, to memory, or to both. Open and SetCapture choose the
 * targets, SetFrame supplies the stamps, and Emit builds each line once for both.
 */
#include "Trace.h"

#include <cerrno>
#include <cmath>
#include <cstring>

Trace::~Trace() {
  if (file_) std::fclose(file_);
}

// A failed open leaves the current trace file in use.
bool Trace::Open(const std::filesystem::path& file) {
  std::FILE* f = std::fopen(file.c_str(), "w");
  if (!f) return false;
  if (file_) std::fclose(file_);
  file_ = f;
  path_ = file;
  writeFailed_ = false;
  return true;
}

void Trace::Emit(const std::string& event, const Fields& fields) {
  if (!Enabled()) return;
  Fields line = Fields::object();
  line["frame"] = frame_;
  // Millisecond resolution keeps lines short and replays byte-identical.
  line["t"] = std::round(t_ * 1000.0) / 1000.0;
  line["event"] = event;
  // Copied after the stamps, so a field with the same key replaces the stamp.
  for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = it.value();
  std::string text = line.dump();
  if (file_) {
    bool written = std::fputs(text.c_str(), file_) >= 0;
    written = std::fputc('\n', file_) != EOF && written;
    // Flushed per event, so earlier lines survive a crash; a failure is reported once per opened
    // file.
    if ((std::fflush(file_) != 0 || !written) && !writeFailed_) {
      writeFailed_ = true;
      std::fprintf(stderr, "roadgunner: cannot write the trace file %s: %s\n", path_.c_str(),
                   std::strerror(errno));
    }
    std::clearerr(file_);
  }
  if (capture_) captured_.push_back(nlohmann::json::parse(text));
}

std::vector<nlohmann::json> Trace::Events(const std::string& event) const {
  std::vector<nlohmann::json> out;
  for (const auto& e : captured_)
    if (e.value("event", "") == event) out.push_back(e);
  return out;
}
