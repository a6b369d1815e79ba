#pragma once

#include "utf8_line_buffer.h"

#include <memory>

namespace binx::cli {

enum class StandardStream { Output, Error };

// Windows: where standard output or error leads to a console, the console is given the text in
// UTF-16 (WriteConsoleW) and shows every letter whatever its code page; a pipe or a file gets
// the UTF-8 bytes as they are, in whole lines. A console gets each line as it is ended, and so
// does standard error wherever it leads; standard output elsewhere goes in pieces of whole lines.
[[nodiscard]] std::unique_ptr<Utf8LineBuffer> StandardStreamBuffer(StandardStream stream);

}  // namespace binx::cli
