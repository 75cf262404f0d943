#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Vector2.h"

/// The input files of --replay and --record: JSON lines, each at a time `t` in seconds of the
/// run's real time (the trace's "t"). Positions are logical screen units (1080 x 1920, origin at
/// the bottom left, y up):
///   {"t":1.0,"pointer":"down","x":540,"y":960}   also "move"; "up" takes x and y or keeps them
///   {"t":2.0,"key":"back","down":true}           false for the release; also "pause"
///   {"t":3.0,"steer":[0.7,-0.7]}                 keys or a stick: world axes, [0,0] lets go
///   {"t":4.0,"press":"Canvas/TabBar/ShopButton"}  down at a widget's centre, up the next frame
///   {"t":0.016,"frame":0.016}                     the length of a recorded frame
///   {"t":0,"clock":639000000000000000}            the device clock (UTC ticks) at the start
class InputFile {
 public:
  struct Line {
    enum class Kind {
      PointerDown,
      PointerMove,
      PointerUp,
      BackDown,
      BackUp,
      PauseDown,
      PauseUp,
      Steer,
      Press,
      Frame,
      Clock
    };
    Kind What = Kind::Frame;
    double T = 0.0;
    Vector2 Position;
    /// An "up" without a position leaves the pointer where it was.
    bool HasPosition = false;
    Vector2 Steer;
    std::string Path;
    float FrameSeconds = 0.0f;
    /// The device clock a recorded run started at, in 100 ns ticks since 0001-01-01 UTC.
    int64_t UtcTicks = 0;
    /// 1-based, for messages.
    int Number = 0;
  };

  /// Parses a whole file's text. On failure returns "NAME: line N: what is wrong" and leaves
  /// `out` alone. Blank lines are skipped; times may not go back.
  static std::optional<std::string> Parse(std::string_view text, const std::string& name,
                                          std::vector<Line>& out);
  /// One line's text; on failure returns what is wrong with it and leaves `out` alone.
  static std::optional<std::string> ParseLine(std::string_view text, Line& out);
  /// Reads and parses a file; a file that cannot be read, or is larger than kMaxFileBytes, is an
  /// error like a bad line.
  static std::optional<std::string> Read(const std::filesystem::path& file, std::vector<Line>& out);
  /// An hour recorded in a window is about 12 MiB (a line a frame, and one a move of a finger).
  static constexpr uintmax_t kMaxFileBytes = uintmax_t{256} << 20;
  /// One line of JSON without the newline. Numbers are written so that they read back exactly.
  static std::string Format(const Line& line);
};
