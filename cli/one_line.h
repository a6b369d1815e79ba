#pragma once

#include <string>
#include <string_view>

namespace binx::cli {

// text with each control character escaped (\n, \t, \r, \xHH) and, except on Windows, each
// backslash doubled, so that a message naming any path stays one line and reads back
// unambiguously.
[[nodiscard]] std::string OneLine(std::string_view text);

// text with prefix put before each of its lines.
[[nodiscard]] std::string PrefixLines(std::string_view text, std::string_view prefix);

}  // namespace binx::cli
