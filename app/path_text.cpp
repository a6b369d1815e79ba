#include "path_text.h"

#include "app_messages.h"

#include <cstring>

namespace binx::app {

std::string AbsolutePathText(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) absolute = path;
  return absolute.lexically_normal().string();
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
