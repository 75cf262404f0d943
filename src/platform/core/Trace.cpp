#include "Trace.h"

#include <cmath>

Trace::~Trace() {
  if (file_) std::fclose(file_);
}

bool Trace::Open(const std::filesystem::path& file) {
  std::FILE* f = std::fopen(file.c_str(), "w");
  if (!f) return false;
  if (file_) std::fclose(file_);
  file_ = f;
  return true;
}

void Trace::Emit(const std::string& event, const Fields& fields) {
  if (!Enabled()) return;
  Fields line = Fields::object();
  line["frame"] = frame_;
  // Millisecond resolution keeps lines short and replays byte-identical.
  line["t"] = std::round(t_ * 1000.0) / 1000.0;
  line["event"] = event;
  for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = it.value();
  std::string text = line.dump();
  if (file_) {
    std::fputs(text.c_str(), file_);
    std::fputc('\n', file_);
    std::fflush(file_);
  }
  if (capture_) captured_.push_back(nlohmann::json::parse(text));
}

std::vector<nlohmann::json> Trace::Events(const std::string& event) const {
  std::vector<nlohmann::json> out;
  for (const auto& e : captured_)
    if (e.value("event", "") == event) out.push_back(e);
  return out;
}
