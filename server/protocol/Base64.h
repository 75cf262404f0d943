#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Standard base64 with padding: how a run record travels inside a JSON body.
namespace Base64 {
std::string Encode(std::string_view bytes);
/// None for text that is not base64 (wrong letters, length or padding).
std::optional<std::string> Decode(std::string_view text);
}  // namespace Base64
