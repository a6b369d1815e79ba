#pragma once

#include "core/binx_error.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace binx::app {

// UTF-8 and the UTF-16 of the W functions. An unpaired surrogate becomes U+FFFD.
[[nodiscard]] std::wstring WideFromUtf8(std::string_view text);
[[nodiscard]] std::string Utf8FromWide(std::wstring_view text);

// The system's description of a GetLastError code in UTF-8, without its line end and its
// trailing blanks and full stops, as SystemReason gives the C library's.
[[nodiscard]] std::string WindowsReason(unsigned long errorCode);

// "Cannot open file "ABS". REASON" and "Cannot create file "ABS". REASON" for a GetLastError code.
[[nodiscard]] BinxError CannotOpenWindowsError(const std::filesystem::path& path, unsigned long errorCode);
[[nodiscard]] BinxError CannotCreateWindowsError(const std::filesystem::path& path, unsigned long errorCode);

}  // namespace binx::app
