#pragma once

#include <string>
#include <string_view>

namespace binx::testing {

// Each unit in little or big endian order, after its byte order mark: a list as Windows tools
// write it in UTF-16.
inline std::string Utf16(std::u16string_view text, bool little = true) {
  std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
  for (const char16_t unit : text) {
    const char low = static_cast<char>(unit & 0xFF);
    const char high = static_cast<char>(unit >> 8);
    bytes += little ? low : high;
    bytes += little ? high : low;
  }
  return bytes;
}

}  // namespace binx::testing
