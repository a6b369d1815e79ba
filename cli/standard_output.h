#pragma once

#include <string>

namespace binx::cli {

// Whether path (UTF-8, as given on the command line) names the file behind standard output:
// rewrite IN /dev/stdout into a pipe, or into the very file that standard output goes to.
[[nodiscard]] bool IsStandardOutput(const std::string& path);

}  // namespace binx::cli
