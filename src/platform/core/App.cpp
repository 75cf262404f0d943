/*
 * Filters links by prefix and characters, then queues the accepted ones for the front end to
 * collect.
 */
#include "App.h"

#include <algorithm>

bool App::OpenUrl(const std::string& url) {
  // rfind from position 0 matches only at the start; with no prefix registered, every link is
  // refused.
  bool allowed = std::any_of(allowedPrefixes_.begin(), allowedPrefixes_.end(),
                             [&](const std::string& p) { return url.rfind(p, 0) == 0; });
  // Control characters never reach a launcher.
  bool clean = std::none_of(url.begin(), url.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x20; });
  if (!allowed || !clean) return false;
  opened_.push_back(url);
  pending_.push_back(url);
  return true;
}

std::vector<std::string> App::TakePendingUrls() {
  std::vector<std::string> out;
  out.swap(pending_);
  return out;
}
