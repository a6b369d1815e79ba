#pragma once

#include "command_line.h"

#include <iosfwd>
#include <span>
#include <string_view>

// The commands: their names, the options each takes, their help, and their bodies, each
// defined in a file of its own.
namespace binx::cli {

// Every command, in the order the help shows them. The manual page, the bash completion and
// the help texts name these options too, and a test compares them with this table.
[[nodiscard]] std::span<const Command> Commands();
// The options of the program itself, before any command.
[[nodiscard]] std::span<const std::string_view> ProgramOptions();

// The command called name, or null.
[[nodiscard]] const Command* FindCommand(std::string_view name);

int Survey(const CommandLine& line, std::ostream& out, std::ostream& err);
int Records(const CommandLine& line, std::ostream& out, std::ostream& err);
int Impact(const CommandLine& line, std::ostream& out, std::ostream& err);
int Rewrite(const CommandLine& line, std::ostream& out, std::ostream& err);

}  // namespace binx::cli
