#pragma once

#include <string_view>

namespace binx::app {

// Whether text is well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
[[nodiscard]] bool IsUtf8(std::string_view text);

}  // namespace binx::app
