// Base64 (RFC 4648, with padding) for the byte values of the project file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace frame {

std::string EncodeBase64(const std::vector<std::uint8_t>& bytes);
// The bytes of a padded base64 text; nothing when the text is not base64
// (wrong alphabet, wrong length, misplaced padding, non-zero trailing bits).
std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text);

}  // namespace frame
