#pragma once

#include <string>

namespace binx::win32 {

// The decimal separator of the user's locale in UTF-8, for the dead times shown and read;
// a full stop where the locale cannot be read.
[[nodiscard]] std::string UserDecimalSeparator();

}  // namespace binx::win32
