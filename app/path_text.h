#pragma once

#include "core/binx_error.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace binx::app {

// The path that a UTF-8 text names (a command-line word, say). On Windows a path made from a
// plain string would read it in the ANSI code page, and a text that is not UTF-8 names no
// path: "Cannot open file "TEXT". The name is not UTF-8 text", bytes from 0x80 as \xHH.
[[nodiscard]] std::filesystem::path PathFromUtf8(std::string_view text);

// A path's text in UTF-8, as messages show it.
[[nodiscard]] std::string Utf8Text(const std::filesystem::path& path);

// The absolute form of a path the user gave, with "." and ".." removed lexically and links
// left unresolved: the path that error messages name.
[[nodiscard]] std::string AbsolutePathText(const std::filesystem::path& path);

// The operating system's description of errorNumber, without trailing blanks and full stops.
[[nodiscard]] std::string SystemReason(int errorNumber);

// "Cannot open file "ABS". REASON" and "Cannot create file "ABS". REASON".
[[nodiscard]] BinxError CannotOpenError(const std::filesystem::path& path, int errorNumber);
[[nodiscard]] BinxError CannotCreateError(const std::filesystem::path& path, int errorNumber);

}  // namespace binx::app
