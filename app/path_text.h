#pragma once

#include "core/binx_error.h"

#include <filesystem>
#include <string>

namespace binx::app {

// The absolute form of a path the user gave, with "." and ".." removed lexically and links
// left unresolved: the path that error messages name.
[[nodiscard]] std::string AbsolutePathText(const std::filesystem::path& path);

// The operating system's description of errorNumber, without trailing blanks and full stops.
[[nodiscard]] std::string SystemReason(int errorNumber);

// "Cannot open file "ABS". REASON" and "Cannot create file "ABS". REASON".
[[nodiscard]] BinxError CannotOpenError(const std::filesystem::path& path, int errorNumber);
[[nodiscard]] BinxError CannotCreateError(const std::filesystem::path& path, int errorNumber);

}  // namespace binx::app
