#include "windows_text.h"

#include "app_messages.h"
#include "path_text.h"

#include <windows.h>
// windows.h makes FormatMessage a macro for FormatMessageW; the one meant here is binx::FormatMessage.
#undef FormatMessage

namespace binx::app {

std::wstring WideFromUtf8(std::string_view text) {
  if (text.empty()) return {};
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::string Utf8FromWide(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), size, nullptr, nullptr);
  return narrow;
}

std::string WindowsReason(unsigned long errorCode) {
  wchar_t* buffer = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, errorCode,
      MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string reason = length == 0 ? "Error " + std::to_string(errorCode) : Utf8FromWide({buffer, length});
  if (buffer != nullptr) ::LocalFree(buffer);
  // The system's texts end in ".\r\n"; the messages put their own full stop after the reason.
  while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n' || reason.back() == ' ' || reason.back() == '.')) {
    reason.pop_back();
  }
  return reason;
}

BinxError CannotOpenWindowsError(const std::filesystem::path& path, unsigned long errorCode) {
  return BinxError(ErrorKind::CannotOpen, FormatMessage(messages::CannotOpenFile, {AbsolutePathText(path), WindowsReason(errorCode)}));
}

BinxError CannotCreateWindowsError(const std::filesystem::path& path, unsigned long errorCode) {
  return BinxError(ErrorKind::CannotCreate, FormatMessage(messages::CannotCreateFile, {AbsolutePathText(path), WindowsReason(errorCode)}));
}

}  // namespace binx::app
