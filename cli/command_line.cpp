#include "command_line.h"

#include "did_you_mean.h"

#include <algorithm>
#include <array>
#include <utility>

namespace binx::cli {

// A digit or a full stop after the dash makes a number or a file name such as "-1.binx", not
// an option.
bool LooksLikeOption(std::string_view word) {
  return word.size() >= 2 && word[0] == '-' && (word[1] < '0' || word[1] > '9') && word[1] != '.';
}

std::span<const Option> HelpOptions() {
  static constexpr std::array<Option, 2> options{{{"--help", OptionId::Help, false}, {"-h", OptionId::Help, false}}};
  return options;
}

namespace {

const Option* FindOption(const Command& command, std::string_view name) {
  for (const Option& option : HelpOptions()) {
    if (option.Name == name) return &option;
  }
  for (const Option& option : command.Options) {
    if (option.Name == name) return &option;
  }
  return nullptr;
}

}  // namespace

// "unknown option '--dead'", and the options the user could have meant: "; did you mean
// '--dead-time'?".
std::string UnknownOption(std::string_view name, std::span<const std::string_view> known) {
  return "unknown option '" + std::string(name) + "'" + DidYouMean(MeantNames(name, known));
}

namespace {

std::string UnknownOption(const Command& command, std::string_view name) {
  std::vector<std::string_view> known;
  for (const Option& option : HelpOptions()) known.push_back(option.Name);
  for (const Option& option : command.Options) known.push_back(option.Name);
  return cli::UnknownOption(name, known);
}

void SetOnce(std::optional<std::string>& slot, const Command& command, const std::string& name, std::string value) {
  if (slot) throw UsageError(command.Name, name + " given twice");
  slot = std::move(value);
}

void SetRule(CommandLine& line, const Command& command, const std::string& name, OutputRule rule, std::string value) {
  if (line.Rule) {
    if (line.RuleOption == name) throw UsageError(command.Name, name + " given twice");
    throw UsageError(command.Name, line.RuleOption + " and " + name + " cannot be given together");
  }
  line.Rule = rule;
  line.RuleOption = name;
  line.RuleValue = std::move(value);
}

}  // namespace

// Options and operands may come in any order up to "--"; after it every word is an operand.
// --help ends the reading, so that it wins over whatever follows it.
CommandLine Parse(const Command& command, std::span<const std::string> words) {
  CommandLine line;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (optionsEnded || !LooksLikeOption(word)) {
      line.Operands.push_back(word);
      continue;
    }
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    const std::size_t equals = word.starts_with("--") ? word.find('=') : std::string::npos;
    const std::string name = word.substr(0, equals);
    const Option* option = FindOption(command, name);
    if (option == nullptr) throw UsageError(command.Name, UnknownOption(command, name));
    std::string value;
    if (equals != std::string::npos) {
      if (!option->TakesValue) throw UsageError(command.Name, name + " takes no value");
      value = word.substr(equals + 1);
    } else if (option->TakesValue) {
      // The next word whatever it looks like, as getopt takes it: "--dead-time --no-correction"
      // is a dead time that is not a number, not a dead time left out.
      if (i + 1 >= words.size()) throw UsageError(command.Name, name + " needs a value");
      value = words[++i];
    }
    switch (option->Id) {
      case OptionId::Help:
        line.Help = true;
        return line;
      case OptionId::DeadTime:
        SetOnce(line.DeadTime, command, name, value);
        break;
      case OptionId::NoCorrection:
        if (line.NoCorrection) throw UsageError(command.Name, name + " given twice");
        line.NoCorrection = true;
        break;
      case OptionId::Format:
        SetOnce(line.Format, command, name, value);
        break;
      case OptionId::Jobs:
        SetOnce(line.Jobs, command, name, value);
        break;
      case OptionId::OutputDir:
        SetRule(line, command, name, OutputRule::Folder, value);
        break;
      case OptionId::Suffix:
        SetRule(line, command, name, OutputRule::Suffix, value);
        break;
      case OptionId::InPlace:
        SetRule(line, command, name, OutputRule::InPlace, value);
        break;
      case OptionId::FilesFrom:
        SetOnce(line.FilesFrom, command, name, value);
        break;
      case OptionId::Files0From:
        SetOnce(line.Files0From, command, name, value);
        break;
      case OptionId::Threshold:
        SetOnce(line.Threshold, command, name, value);
        break;
      case OptionId::Report:
        SetOnce(line.Report, command, name, value);
        break;
    }
  }
  return line;
}

// names are the operands the command needs; with variadic, the last may come any number of
// times more.
void CheckOperands(std::string_view command, const CommandLine& line, std::span<const std::string_view> names,
                   bool variadic) {
  if (line.Operands.size() < names.size()) {
    throw UsageError(command, "missing " + std::string(names[line.Operands.size()]));
  }
  if (!variadic && line.Operands.size() > names.size()) {
    throw UsageError(command, "extra operand '" + line.Operands[names.size()] + "'");
  }
  // A file is read whole by its name, and standard input has none; nor could it be read twice,
  // or be both a list of --files-from and a FILE. "-" is refused rather than taken for a file
  // of that name, which "./-" still names.
  for (std::size_t i = 0; i < line.Operands.size(); ++i) {
    const std::string_view name = names[std::min(i, names.size() - 1)];
    if (line.Operands[i] == "-" && name != "OUTPUT") {
      throw UsageError(command, "'-' as " + std::string(name) + " would be standard input, which is not read; " +
                                    std::string(kCurrentFolderDash) + " names a file called -");
    }
  }
}

}  // namespace binx::cli
