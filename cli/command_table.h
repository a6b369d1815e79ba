#pragma once

#include "command_line.h"

#include <iosfwd>
#include <string_view>

// The commands: their names, the options each takes, their help, and their bodies, each
// defined in a file of its own.
namespace binx::cli {

// The command called name, or null.
[[nodiscard]] const Command* FindCommand(std::string_view name);

int Survey(const CommandLine& line, std::ostream& out, std::ostream& err);
int Records(const CommandLine& line, std::ostream& out, std::ostream& err);
int Rewrite(const CommandLine& line, std::ostream& out, std::ostream& err);

}  // namespace binx::cli
