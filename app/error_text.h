#pragma once

#include <string>
#include <string_view>

namespace binx::app {

// The text of an error box: the message with a full stop added, unless it is empty or its
// last character's code is that of the full stop or lower.
[[nodiscard]] std::string WithFullStop(std::string_view message);

// The application's title from the running program file's name: the name up to its first
// dot, every letter after the first in lower case ("binx-deadtime" gives "Binx-deadtime").
[[nodiscard]] std::string ApplicationTitle(std::string_view programFileName);

}  // namespace binx::app
