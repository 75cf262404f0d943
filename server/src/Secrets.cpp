/*
 * Wraps libsodium for tokens, short codes, hashes and comparisons; Init must succeed before the
 * others are used.
 */
#include "Secrets.h"

#include <sodium.h>

#include <vector>

// sodium_init gives 1 when already initialised, so a repeated call succeeds too.
bool Secrets::Init() { return sodium_init() >= 0; }

std::string Secrets::RandomToken(size_t bytes) {
  std::vector<unsigned char> raw(bytes);
  randombytes_buf(raw.data(), raw.size());
  // The length counts the closing NUL, which the resize below cuts off: 32 bytes make 43
  // characters and the NUL.
  std::string out(sodium_base64_encoded_len(bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(out.data(), out.size(), raw.data(), raw.size(),
                    sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  sodium_memzero(raw.data(), raw.size());
  out.resize(out.find('\0'));
  return out;
}

std::string Secrets::RandomCode(size_t length) {
  static constexpr char kAlphabet[] = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";
  std::string out;
  // Less the NUL, 31 symbols remain; randombytes_uniform picks each with equal chance, as a plain
  // remainder would not.
  for (size_t i = 0; i < length; ++i) out += kAlphabet[randombytes_uniform(sizeof kAlphabet - 1)];
  return out;
}

std::string Secrets::Hash(std::string_view text) {
  unsigned char digest[crypto_generichash_BYTES];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(text.data()),
                     text.size(), nullptr, 0);
  char hex[crypto_generichash_BYTES * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

bool Secrets::Equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}
