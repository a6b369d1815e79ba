#include "path_text.h"

#include "app_messages.h"

#include <cstring>

namespace binx::app {

std::filesystem::path PathFromUtf8(std::string_view text) {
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
