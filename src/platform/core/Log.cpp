#include "Log.h"

#include <algorithm>

Log::~Log() {
  if (file_) std::fclose(file_);
}

void Log::Info(const std::string& text) { Write(false, text); }
void Log::Error(const std::string& text) { Write(true, text); }

bool Log::OpenFile(const std::filesystem::path& file) {
  std::FILE* f = std::fopen(file.c_str(), "a");
  if (!f) {
    std::fprintf(stderr, "roadgunner: cannot open log file %s\n", file.c_str());
    return false;
  }
  if (file_) std::fclose(file_);
  file_ = f;
  return true;
}

bool Log::HasLine(const std::string& text) const {
  return std::any_of(captured_.begin(), captured_.end(),
                     [&](const Line& l) { return l.Text == text; });
}

void Log::Write(bool error, const std::string& text) {
  if (echo_) std::fprintf(stderr, "%s\n", text.c_str());
  if (file_) {
    std::fprintf(file_, "%s\n", text.c_str());
    // Flushed per line so the log survives a crash.
    std::fflush(file_);
  }
  if (capture_) captured_.push_back({error, text});
}
