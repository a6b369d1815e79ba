#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace binx::cli {

// Runs one command line (without the program name) and returns the exit status: 0 done;
// 1 failed, with one line on err (control characters and backslashes escaped), also when out
// could not be written and flushed ("Stream write error."); 2 not understood, with a line on
// err that names what was wrong, then the usage.
int Run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace binx::cli
