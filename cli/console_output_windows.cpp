#include "console_output.h"

#include <algorithm>
#include <string>
#include <string_view>

#include <windows.h>

namespace binx::cli {

namespace {

bool WriteBytes(HANDLE handle, std::string_view piece) {
  while (!piece.empty()) {
    DWORD written = 0;
    const auto n = static_cast<DWORD>(std::min<std::size_t>(piece.size(), std::size_t{1} << 30));
    if (!::WriteFile(handle, piece.data(), n, &written, nullptr) || written == 0) return false;
    piece.remove_prefix(written);
  }
  return true;
}

// Bytes that are no UTF-8 become U+FFFD, as a console shows them anyway.
bool WriteToConsole(HANDLE console, std::string_view piece) {
  if (piece.empty()) return true;
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, piece.data(), static_cast<int>(piece.size()), nullptr, 0);
  if (length <= 0) return false;
  std::wstring text(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, piece.data(), static_cast<int>(piece.size()), text.data(), length);
  // Older consoles refuse one very long write; a pair of surrogates stays in one write.
  constexpr std::size_t kMostAtOnce = 8192;
  std::wstring_view rest(text);
  while (!rest.empty()) {
    std::size_t n = std::min(rest.size(), kMostAtOnce);
    if (n < rest.size() && IS_HIGH_SURROGATE(rest[n - 1])) --n;
    DWORD written = 0;
    if (!::WriteConsoleW(console, rest.data(), static_cast<DWORD>(n), &written, nullptr) || written == 0) return false;
    rest.remove_prefix(std::min<std::size_t>(written, rest.size()));
  }
  return true;
}

}  // namespace

std::unique_ptr<Utf8LineBuffer> StandardStreamBuffer(StandardStream stream) {
  const HANDLE handle = ::GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0) {
    return std::make_unique<Utf8LineBuffer>([handle](std::string_view piece) { return WriteToConsole(handle, piece); },
                                            true);
  }
  return std::make_unique<Utf8LineBuffer>([handle](std::string_view piece) { return WriteBytes(handle, piece); },
                                          stream == StandardStream::Error);
}

}  // namespace binx::cli
