#pragma once

#include <string>
#include <string_view>

/// Random tokens and their hashes (libsodium). The server keeps only hashes; a token is 256
/// random bits, so a fast keyless hash is enough and a lookup by hash leaks no timing about it.
class Secrets {
 public:
  /// Initialises libsodium; false if it cannot.
  static bool Init();
  /// `bytes` random bytes as unpadded base64url.
  static std::string RandomToken(size_t bytes = 32);
  /// A short code from an alphabet without look-alikes (no 0/O, 1/I/L).
  static std::string RandomCode(size_t length);
  /// BLAKE2b-256 as lower-case hex.
  static std::string Hash(std::string_view text);
  /// Constant-time comparison of two equally long texts (false when the lengths differ).
  static bool Equal(std::string_view a, std::string_view b);
};
