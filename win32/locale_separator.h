#pragma once

#include <string>

namespace binx::win32 {

// The decimal separator of the user's locale in UTF-8, for the dead times shown and read;
// a full stop where the locale cannot be read.
[[nodiscard]] std::string UserDecimalSeparator();
// The thousands separator of the user's locale in UTF-8, for the counts of records; a comma
// where the locale cannot be read. It may be empty: some locales group nothing.
[[nodiscard]] std::string UserThousandsSeparator();

}  // namespace binx::win32
