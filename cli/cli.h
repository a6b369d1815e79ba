#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace binx::cli {

// Runs one command line (without the program name) and returns the exit status: 0 done,
// 1 failed (one line on err), 2 not understood (usage on err).
int Run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace binx::cli
