/*
 * Writes the first hit at once and counts later ones until a frame passes without a hit, when
 * EndFrame writes the count. Only Finish lets the full text be written afresh.
 */
#include "RepeatedLine.h"

#include "Log.h"

RepeatedLine::RepeatedLine(std::string text, bool error) : text_(std::move(text)), error_(error) {}

void RepeatedLine::Hit(Log& log) {
  hitThisFrame_ = true;
  if (!written_) {
    written_ = true;
    error_ ? log.Error(text_) : log.Info(text_);
    return;
  }
  ++pending_;
}

// One hit in each of frames 1 to 5 gives the line in frame 1 and "(4 more times)" at the end of
// frame 6.
void RepeatedLine::EndFrame(Log& log) {
  if (!hitThisFrame_ && pending_ > 0) {
    const std::string line = text_ + " (" + std::to_string(pending_) + " more times)";
    error_ ? log.Error(line) : log.Info(line);
    pending_ = 0;
  }
  hitThisFrame_ = false;
}

void RepeatedLine::Finish(Log& log) {
  // Cleared first so that EndFrame writes the count even if this frame had a hit.
  hitThisFrame_ = false;
  EndFrame(log);
  written_ = false;
}
