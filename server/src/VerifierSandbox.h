#pragma once

#include <linux/filter.h>

#include <array>
#include <string>

/// What a verifier's child may not do, as far as an unprivileged Linux process can forbid it: it
/// has no network (a network namespace of its own where the kernel allows one, and a filter that
/// refuses every socket), writes only inside its own folder (Landlock, where the kernel has it)
/// and cannot signal or reach the abstract sockets of processes outside it.
class VerifierSandbox {
 public:
  /// Looks once at what this kernel allows; Describe says what came of it.
  VerifierSandbox();

  /// One line for the server's log: what holds and what does not here.
  const std::string& Describe() const { return description_; }

  /// In the child between fork and exec: only async-signal-safe calls. Each part that the kernel
  /// refuses is skipped, as Describe said at start; false when the filter could not be set, and
  /// the child should not go on.
  bool Enter(const char* folder) const;

 private:
  std::array<sock_filter, 16> filter_{};
  unsigned short filterLength_ = 0;
  int namespaceFlags_ = 0;
  int landlockAbi_ = 0;
  std::string description_;
};
