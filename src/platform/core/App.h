#pragma once

#include <string>
#include <vector>

/// The application and device: what the game asks of the phone it runs on.
class App {
 public:
  void SetKeepScreenOn(bool on) { keepScreenOn_ = on; }
  bool KeepScreenOn() const { return keepScreenOn_; }
  void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
  int TargetFrameRate() const { return targetFrameRate_; }

  void Quit() { quitRequested_ = true; }
  bool QuitRequested() const { return quitRequested_; }

  /// Only links the game itself holds are opened; anything else is refused with false.
  void AllowUrlPrefix(const std::string& prefix) {
    for (const std::string& p : allowedPrefixes_)
      if (p == prefix) return;
    allowedPrefixes_.push_back(prefix);
  }
  bool OpenUrl(const std::string& url);
  /// The links opened so far (the front end opens them; a headless run only records them).
  const std::vector<std::string>& OpenedUrls() const { return opened_; }
  std::vector<std::string> TakePendingUrls();

 private:
  bool keepScreenOn_ = false;
  int targetFrameRate_ = 60;
  bool quitRequested_ = false;
  std::vector<std::string> allowedPrefixes_;
  std::vector<std::string> opened_;
  std::vector<std::string> pending_;
};
