// Input files as a bug report or a bot may bring them: any text reads or fails with a message,
// and what reads writes back to lines that read the same, bit for bit.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "InputFile.h"

namespace {
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<InputFile::Line> lines;
  if (auto error = InputFile::Parse(text, "fuzz.jsonl", lines)) {
    if (error->rfind("fuzz.jsonl: line ", 0) != 0) __builtin_trap();
    return 0;
  }
  std::string written;
  for (const auto& l : lines) written += InputFile::Format(l) + "\n";
  std::vector<InputFile::Line> again;
  if (InputFile::Parse(written, "written.jsonl", again) || again.size() != lines.size())
    __builtin_trap();
  for (size_t i = 0; i < lines.size(); ++i) {
    const InputFile::Line& a = lines[i];
    const InputFile::Line& b = again[i];
    if (a.What != b.What || !SameBits(a.T, b.T) || a.HasPosition != b.HasPosition ||
        !SameBits(a.Position.x, b.Position.x) || !SameBits(a.Position.y, b.Position.y) ||
        !SameBits(a.Steer.x, b.Steer.x) || !SameBits(a.Steer.y, b.Steer.y) || a.Path != b.Path ||
        !SameBits(a.FrameSeconds, b.FrameSeconds))
      __builtin_trap();
  }
  return 0;
}
