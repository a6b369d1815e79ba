#pragma once

#include "output_names.h"

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The words of a command line, read by the options a command takes.
namespace binx::cli {

inline constexpr std::string_view kProgram = "binx-deadtime-cli";

// A command line that was not understood; What names the first thing wrong with it.
struct UsageError {
  UsageError(std::string_view command, std::string_view what) {
    What = std::string(kProgram) + ": ";
    if (!command.empty()) What += std::string(command) + ": ";
    What += what;
  }
  std::string What;
};

// Whether word is read as an option rather than as an operand.
[[nodiscard]] bool LooksLikeOption(std::string_view word);

enum class OptionId {
  Help, DeadTime, NoCorrection, Format, Jobs, OutputDir, Suffix, InPlace, FilesFrom, Files0From, Threshold, Report
};

struct Option {
  std::string_view Name;
  OptionId Id;
  bool TakesValue;
};

struct CommandLine {
  std::vector<std::string> Operands;
  std::optional<std::string> DeadTime;
  bool NoCorrection = false;
  std::optional<std::string> Format;
  std::optional<std::string> Jobs;
  std::optional<std::string> FilesFrom;  // a file of FILEs, one per line; "-" standard input
  std::optional<std::string> Files0From;  // the same, each name ended by a NUL
  std::optional<std::string> Threshold;  // impact: percentages, separated by commas
  std::optional<std::string> Report;     // rewrite: the file the report of the rewrite goes to
  // A rewrite of many files: where each goes, by the option that says it and its value.
  std::optional<OutputRule> Rule;
  std::string RuleOption;
  std::string RuleValue;
  bool Help = false;
};

struct Command {
  std::string_view Name;
  std::vector<Option> Options;  // besides --help and -h, which every command takes
  const char* Help;
  int (*Body)(const CommandLine& line, std::ostream& out, std::ostream& err);
};

// --help and -h, which every command takes besides its own.
[[nodiscard]] std::span<const Option> HelpOptions();

// The text of a usage error for the unknown option name, among the options known.
[[nodiscard]] std::string UnknownOption(std::string_view name, std::span<const std::string_view> known);

// Reads the words after the command's name. Fails with UsageError.
[[nodiscard]] CommandLine Parse(const Command& command, std::span<const std::string> words);

// How a file called "-" in the current folder is named, so that it is not standard input.
#ifdef _WIN32
inline constexpr std::string_view kCurrentFolderDash = ".\\-";
#else
inline constexpr std::string_view kCurrentFolderDash = "./-";
#endif

// Fails with UsageError when the operands are not those names, and for a "-" that is not
// OUTPUT.
void CheckOperands(std::string_view command, const CommandLine& line, std::span<const std::string_view> names,
                   bool variadic);

}  // namespace binx::cli
