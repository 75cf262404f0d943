/*
 * Turns bytes into padded base64 text and back, three bytes to four letters, by way of a 24-bit
 * number. Both directions share one alphabet: Encode indexes it, and Decode reads the reverse
 * table built from it at compile time. Decode gives up at the first letter, length or padding that
 * does not fit.
 */
#include "Base64.h"

#include <array>

namespace {
constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int8_t, 256> Values() {
  std::array<int8_t, 256> v{};
  // -1 marks a byte outside the alphabet; zero would not do, as it is the value of 'A'.
  for (auto& x : v) x = -1;
  for (int i = 0; i < 64; ++i) v[static_cast<unsigned char>(kLetters[i])] = static_cast<int8_t>(i);
  return v;
}
constexpr auto kValues = Values();
}  // namespace

std::string Base64::Encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t n = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16 |
                       static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kLetters[n >> 18];
    out += kLetters[(n >> 12) & 63];
    out += kLetters[(n >> 6) & 63];
    out += kLetters[n & 63];
  }
  // One or two bytes are left: "M" (0x4D) gives the values 19 and 16, so "TQ==".
  if (i < bytes.size()) {
    uint32_t n = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (i + 1 < bytes.size())
      n |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    out += kLetters[n >> 18];
    out += kLetters[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kLetters[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::string> Base64::Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + static_cast<size_t>(k)];
      if (c == '=' && last && k >= 2) {
        v[k] = 0;
        ++pad;
        continue;
      }
      // After a '=' only another may follow, so "TQ=Q" is refused.
      if (pad) return std::nullopt;
      v[k] = kValues[static_cast<unsigned char>(c)];
      if (v[k] < 0) return std::nullopt;
    }
    const uint32_t n = static_cast<uint32_t>(v[0]) << 18 | static_cast<uint32_t>(v[1]) << 12 |
                       static_cast<uint32_t>(v[2]) << 6 | static_cast<uint32_t>(v[3]);
    out += static_cast<char>(n >> 16);
    // Each '=' stands for a missing byte: two leave one byte, one leaves two.
    if (pad < 2) out += static_cast<char>((n >> 8) & 255);
    if (pad < 1) out += static_cast<char>(n & 255);
  }
  return out;
}
