#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "VerifierSandbox.h"

/// Plays a submitted run record again in the game's own executable (`--verify`), as a child
/// process with no window, no audio, no network, a fresh temporary data folder it alone may
/// write in, limits on CPU time and memory and a wall-clock deadline, and reads the score it
/// reaches.
class RunVerifier {
 public:
  struct Settings {
    /// The game's executable for each version it can play.
    std::map<std::string, std::filesystem::path> Games;
    int CpuSeconds = 20;
    /// Resident memory at its peak, watched by the parent; 0 for none. A build that is not a
    /// sanitizer's (which reserves terabytes it never touches) also gets this much address
    /// space and 1 GiB more, so that nothing grows past the limit between two looks.
    int64_t MemoryBytes = int64_t{1} << 30;
    int WallSeconds = 60;
    /// Where the temporary data folders go; empty: the system's.
    std::filesystem::path TempDir;
  };
  struct Outcome {
    bool Verified = false;
    /// Why not, in plain words, for the audit.
    std::string Reason;
    /// The score the replay reached, when it reached one.
    int64_t Score = -1;
    /// Stopped from outside before it ended: the run was not judged and stays queued.
    bool Cancelled = false;
  };

  explicit RunVerifier(Settings settings);
  bool Enabled() const { return !settings_.Games.empty(); }
  /// Plays `record`; setting `cancel` stops the replay within a few milliseconds.
  Outcome Play(const std::string& record, int64_t claimed,
               const std::atomic<bool>* cancel = nullptr) const;
  /// Lines for the server's log: the sandbox, and which executables are a sanitizer's.
  std::string Describe() const;

  /// The game version a record says it is of, or empty when its header does not read.
  static std::string VersionOf(const std::string& record);
  /// Whether an executable is built with a sanitizer that reserves most of the address space.
  static bool ReservesAddressSpace(const std::filesystem::path& exe);

 private:
  Settings settings_;
  VerifierSandbox sandbox_;
  std::set<std::filesystem::path> sanitized_;
};
