#include "path_text.h"

#include "app_messages.h"
#include "utf8_text.h"

#include <cstdio>
#include <cstring>
#include <type_traits>

namespace binx::app {

std::filesystem::path PathFromUtf8(std::string_view text) {
  // Where paths are UTF-16 the library would convert and fail in its own words ("filesystem
  // error: Cannot convert character sequence"); where they are bytes, any bytes are a name.
  if (std::is_same_v<std::filesystem::path::value_type, wchar_t> && !IsUtf8(text)) {
    std::string shown;
    for (const char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x80) {
        shown += c;
        continue;
      }
      char escaped[5] = {};
      std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned>(byte));
      shown += escaped;
    }
    throw BinxError(ErrorKind::CannotOpen, FormatMessage(messages::CannotOpenFile, {shown, messages::NameNotUtf8}));
  }
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string Utf8Text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string AbsolutePathText(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) absolute = path;
  return Utf8Text(absolute.lexically_normal());
}

std::string SystemReason(int errorNumber) {
  std::string reason = std::strerror(errorNumber);
  while (!reason.empty() && (reason.back() == ' ' || reason.back() == '.')) reason.pop_back();
  return reason;
}

BinxError CannotOpenError(const std::filesystem::path& path, int errorNumber) {
  return BinxError(ErrorKind::CannotOpen, FormatMessage(messages::CannotOpenFile, {AbsolutePathText(path), SystemReason(errorNumber)}));
}

BinxError CannotCreateError(const std::filesystem::path& path, int errorNumber) {
  return BinxError(ErrorKind::CannotCreate, FormatMessage(messages::CannotCreateFile, {AbsolutePathText(path), SystemReason(errorNumber)}));
}

}  // namespace binx::app
