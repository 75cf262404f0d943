#pragma once

#include <string>

#include "ObjectRef.h"

class Engine;

/// Tells the player on screen, over every scene, while the profile cannot be saved (a full disk,
/// a file that refuses writes), and takes the notice away once a save goes through again: a line
/// in the log alone would let a player play on and lose it all.
class SaveNotice {
 public:
  /// After the frame's flush: shows, changes or hides the notice to match the last flush.
  void Update(Engine& engine);
  /// What the notice says for a flush that failed for `reason`.
  static std::string Message(const std::string& reason);

 private:
  ObjectRef shown_;
  std::string reason_;
  bool cannotShow_ = false;
};
