#include "path_text.h"

#include "core/binx_error.h"
#include "core/messages.h"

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

std::string CannotOpenMessage(const std::filesystem::path& path, int errorNumber) {
  return FormatMessage(messages::CannotOpenFile, {AbsolutePathText(path), SystemReason(errorNumber)});
}

std::string CannotCreateMessage(const std::filesystem::path& path, int errorNumber) {
  return FormatMessage(messages::CannotCreateFile, {AbsolutePathText(path), SystemReason(errorNumber)});
}

}  // namespace binx::app
