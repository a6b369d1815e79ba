#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <initializer_list>

namespace binx {

// The one error type of the program: its message is exactly what the user is shown
// (before the error box adds its full stop).
class BinxError : public std::runtime_error {
 public:
  explicit BinxError(const std::string& message) : std::runtime_error(message) {}
};

// Replaces each %s or %d of format, in order, by the next argument.
std::string FormatMessage(std::string_view format, std::initializer_list<std::string_view> args);

}  // namespace binx
