#include "command_table.h"

#include "help_texts.h"

#include <array>

namespace binx::cli {

const Command* FindCommand(std::string_view name) {
  static const std::array<Command, 3> commands{{
      {"survey",
       {{"--format", OptionId::Format, true}, {"--jobs", OptionId::Jobs, true}, {"--files-from", OptionId::FilesFrom, true}},
       kSurveyHelp,
       Survey},
      {"records",
       {{"--format", OptionId::Format, true}, {"--jobs", OptionId::Jobs, true}, {"--files-from", OptionId::FilesFrom, true}},
       kRecordsHelp,
       Records},
      {"rewrite",
       {{"--dead-time", OptionId::DeadTime, true},
        {"--no-correction", OptionId::NoCorrection, false},
        {"--output-dir", OptionId::OutputDir, true},
        {"--suffix", OptionId::Suffix, true},
        {"--in-place", OptionId::InPlace, false},
        {"--jobs", OptionId::Jobs, true},
        {"--files-from", OptionId::FilesFrom, true}},
       kRewriteHelp,
       Rewrite},
  }};
  for (const Command& command : commands) {
    if (command.Name == name) return &command;
  }
  return nullptr;
}

}  // namespace binx::cli
