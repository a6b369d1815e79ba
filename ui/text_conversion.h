#pragma once

#include <QString>

#include <filesystem>
#include <string>

namespace binx::ui {

// The application layer speaks UTF-8 throughout; Qt speaks UTF-16.
[[nodiscard]] std::string ToUtf8(const QString& text);
[[nodiscard]] QString FromUtf8(const std::string& text);
[[nodiscard]] std::filesystem::path ToPath(const QString& path);

}  // namespace binx::ui
