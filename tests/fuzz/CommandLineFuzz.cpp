// The command line as a hostile caller might give it: every argument list is either taken or
// refused with a message, and what is taken holds only values the run can use.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Arguments are the input's newline-separated pieces, empty ones kept.
  std::vector<std::string> args(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n')
      args.emplace_back();
    else
      args.back() += static_cast<char>(data[i]);
  }
  CommandLine c;
  const auto error = CommandLine::Parse(args, c);
  if (error) {
    if (error->empty()) __builtin_trap();  // a refusal always says why
    return 0;
  }
  if (c.Fps < 1 || c.Fps > 1000) __builtin_trap();
  if (c.Seconds && (!std::isfinite(*c.Seconds) || *c.Seconds < 0)) __builtin_trap();
  if (c.Frames && *c.Frames < 0) __builtin_trap();
  const std::string ads = c.AdsMode();
  if (ads != "fill" && ads != "nofill" && ads != "slow" && ads != "off") __builtin_trap();
  if (c.Battle && (c.Battle->first < 0 || c.Battle->first > 3)) __builtin_trap();
  return 0;
}
