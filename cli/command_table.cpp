#include "command_table.h"

#include "help_texts.h"

#include <array>

namespace binx::cli {

std::span<const Command> Commands() {
  static const std::array<Command, 4> commands{{
      {"survey",
       {{"--format", OptionId::Format, true}, {"--jobs", OptionId::Jobs, true}, {"--files-from", OptionId::FilesFrom, true},
        {"--files0-from", OptionId::Files0From, true}},
       kSurveyHelp,
       Survey},
      {"records",
       {{"--format", OptionId::Format, true}, {"--jobs", OptionId::Jobs, true}, {"--files-from", OptionId::FilesFrom, true},
        {"--files0-from", OptionId::Files0From, true}},
       kRecordsHelp,
       Records},
      {"impact",
       {{"--dead-time", OptionId::DeadTime, true},
        {"--no-correction", OptionId::NoCorrection, false},
        {"--threshold", OptionId::Threshold, true},
        {"--format", OptionId::Format, true},
        {"--jobs", OptionId::Jobs, true},
        {"--files-from", OptionId::FilesFrom, true},
        {"--files0-from", OptionId::Files0From, true}},
       kImpactHelp,
       Impact},
      {"rewrite",
       {{"--dead-time", OptionId::DeadTime, true},
        {"--no-correction", OptionId::NoCorrection, false},
        {"--report", OptionId::Report, true},
        {"--format", OptionId::Format, true},
        {"--output-dir", OptionId::OutputDir, true},
        {"--suffix", OptionId::Suffix, true},
        {"--in-place", OptionId::InPlace, false},
        {"--jobs", OptionId::Jobs, true},
        {"--files-from", OptionId::FilesFrom, true},
        {"--files0-from", OptionId::Files0From, true}},
       kRewriteHelp,
       Rewrite},
  }};
  return commands;
}

std::span<const std::string_view> ProgramOptions() {
  static constexpr std::array<std::string_view, 3> options{"--help", "-h", "--version"};
  return options;
}

const Command* FindCommand(std::string_view name) {
  for (const Command& command : Commands()) {
    if (command.Name == name) return &command;
  }
  return nullptr;
}

}  // namespace binx::cli
