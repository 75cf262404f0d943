#pragma once

#include <cstddef>

/// Sizes both ends of the games API agree on.
struct ApiLimits {
  /// A saved game's bytes.
  static constexpr size_t kSlotBytes = 3 * 1024 * 1024;
  /// A JSON request body; the sign-in routes take less.
  static constexpr size_t kJsonBody = 4 * 1024;
  static constexpr size_t kAuthBody = 1024;
  /// A score report with its run record (in base64), and the record itself.
  static constexpr size_t kScoreBody = 768 * 1024;
  static constexpr size_t kRunBytes = 512 * 1024;
  static constexpr size_t kHeaderBytes = 8 * 1024;
  static constexpr size_t kDescriptionBytes = 256;
  static constexpr int kMaxPageSize = 100;
  /// Slot versions kept for recovery, the current one included.
  static constexpr int kSlotVersionsKept = 3;
};
