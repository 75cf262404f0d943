#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

/// Plays a submitted run record again in the game's own executable (`--verify`), as a child
/// process with no window, no audio, no games server, a fresh temporary data folder, limits on
/// CPU time and memory and a wall-clock deadline, and reads the score it reaches.
class RunVerifier {
 public:
  struct Settings {
    /// The game's executable for each version it can play.
    std::map<std::string, std::filesystem::path> Games;
    int CpuSeconds = 20;
    /// Address space; 0 for none (a sanitizer's build reserves terabytes it never touches).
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
  };

  explicit RunVerifier(Settings settings);
  bool Enabled() const { return !settings_.Games.empty(); }
  Outcome Play(const std::string& record, int64_t claimed) const;

  /// The game version a record says it is of, or empty when its header does not read.
  static std::string VersionOf(const std::string& record);

 private:
  Settings settings_;
};
