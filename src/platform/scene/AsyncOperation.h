#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "ObjectTree.h"

/// A scene load or unload running beside the frame loop. Poll it once a frame.
class AsyncOperation {
 public:
  AsyncOperation() = default;
  AsyncOperation(const AsyncOperation&) = delete;
  AsyncOperation& operator=(const AsyncOperation&) = delete;
  ~AsyncOperation();

  /// 0 to 0.9 while loading, 0.9 while the activation is held, 1 when done.
  float Progress() const { return progress_.load(); }
  bool IsDone() const { return done_.load(); }
  /// While false, a finished load waits at 0.9 instead of replacing the open scenes.
  void SetAllowSceneActivation(bool allow) { allowActivation_ = allow; }
  bool AllowSceneActivation() const { return allowActivation_; }
  /// The loader's message when the file could not be loaded; the operation never completes.
  std::string Error() const;

 private:
  friend class SceneManager;
  // The loader thread writes loaderProgress_; the frame loop publishes it as progress_ at the
  // scene-change step, so the value a script reads changes only between frames.
  std::atomic<float> loaderProgress_{0.0f};
  std::atomic<float> progress_{0.0f};
  std::atomic<bool> done_{false};
  std::atomic<bool> parsed_{false};
  bool allowActivation_ = true;
  bool failed_ = false;
  int64_t startFrame_ = 0;
  int buildIndex_ = -1;
  int mode_ = 0;
  std::string unloadName_;
  mutable std::mutex mutex_;
  std::shared_ptr<const ObjectTree> tree_;
  std::string error_;
  std::thread worker_;
  std::string file_;  // where there is no loader thread: the scene to parse on the frame loop
};
