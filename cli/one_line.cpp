#include "one_line.h"

#include <array>
#include <cstdio>

namespace binx::cli {

namespace {

// The backslash is doubled as well, so that a name with a backslash and an "n" in it cannot be
// mistaken for one with a newline. On Windows every path is full of backslashes and no file
// name can hold a control character, so there a backslash is left as it is.
#ifdef _WIN32
constexpr bool kDoubleBackslash = false;
#else
constexpr bool kDoubleBackslash = true;
#endif

}  // namespace

std::string OneLine(std::string_view text) {
  std::string line;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      line += "\\n";
    } else if (c == '\t') {
      line += "\\t";
    } else if (c == '\r') {
      line += "\\r";
    } else if (c == '\\' && kDoubleBackslash) {
      line += "\\\\";
    } else if (byte < 0x20 || byte == 0x7F) {
      std::array<char, 5> escaped{};
      std::snprintf(escaped.data(), escaped.size(), "\\x%02x", static_cast<unsigned>(byte));
      line += escaped.data();
    } else {
      line += c;
    }
  }
  return line;
}

std::string PrefixLines(std::string_view text, std::string_view prefix) {
  std::string prefixed;
  bool lineStart = true;
  for (const char c : text) {
    if (lineStart) prefixed += prefix;
    prefixed += c;
    lineStart = c == '\n';
  }
  return prefixed;
}

}  // namespace binx::cli
