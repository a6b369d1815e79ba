#include "cli.h"

#include "records_table.h"
#include "standard_output.h"

#include "app/dead_time_text.h"
#include "app/error_text.h"
#include "app/file_loading.h"
#include "app/open_workflow.h"
#include "app/path_text.h"
#include "app/save_workflow.h"
#include "core/binx_error.h"
#include "core/binx_layout.h"
#include "core/messages.h"

#include <array>
#include <cstdio>
#include <new>
#include <optional>
#include <ostream>
#include <span>
#include <sstream>
#include <string_view>

namespace binx::cli {

namespace {

constexpr std::string_view kProgram = "binx-deadtime-cli";

constexpr const char* kUsage =
    "Usage: binx-deadtime-cli survey FILE\n"
    "       binx-deadtime-cli records FILE\n"
    "       binx-deadtime-cli rewrite INPUT OUTPUT (--dead-time NS | --no-correction)\n"
    "       binx-deadtime-cli --help | --version\n";

constexpr const char* kFooter =
    "-- ends the options, for a file name that begins with -.\n"
    "Exit status: 0 done, 1 failed (the reason on standard error), 2 usage error.\n";

constexpr const char* kHelp =
    "binx-deadtime-cli: checks and changes the dead-time correction of BINX files\n"
    "(versions 6, 7 and 8).\n"
    "\n"
    "  survey FILE      tell whether the dead-time correction is the same throughout FILE\n"
    "                   and, if so, whether it is enabled and with which dead time\n"
    "  records FILE     list every record with its type, point count, DTenabled flag and\n"
    "                   dead time, marking those that differ from the first correctable one\n"
    "                   and those whose channel time a rewrite cannot compute\n"
    "  rewrite INPUT OUTPUT --dead-time NS\n"
    "                   return the counts of every correctable record to uncorrected counts,\n"
    "                   correct them again with a dead time of NS nanoseconds and store the\n"
    "                   result at OUTPUT (which may be INPUT)\n"
    "  rewrite INPUT OUTPUT --no-correction\n"
    "                   store the uncorrected counts, with dead-time correction disabled\n"
    "  COMMAND --help   show the help of one command\n"
    "  --help           show this text\n"
    "  --version        show the program's version\n"
    "\n"
    "OUTPUT is replaced only by a complete file; on any failure it is left as it was.\n";

constexpr const char* kSurveyHelp =
    "Usage: binx-deadtime-cli survey FILE\n"
    "\n"
    "Tells whether the dead-time correction is the same throughout FILE and, if so, whether\n"
    "it is enabled and with which dead time in nanoseconds.\n"
    "\n";

constexpr const char* kRecordsHelp =
    "Usage: binx-deadtime-cli records FILE\n"
    "\n"
    "Lists the records of FILE in file order, one tab-separated row each under a row of\n"
    "column names:\n"
    "  record        its number, 1 for the first\n"
    "  offset        where its header starts, in bytes from the start of the file\n"
    "  type          its measurement type as stored\n"
    "  name          the name of that type, - for an unknown one\n"
    "  points        its point count\n"
    "  correctable   yes if its type takes part in dead-time correction, otherwise no\n"
    "  dt_enabled    its DTenabled byte\n"
    "  dead_time_ns  its stored dead time in nanoseconds\n"
    "  agrees        ref for the first correctable record; for a later one yes if its\n"
    "                DTenabled byte and dead time equal that record's, no if they differ or a\n"
    "                dead time is not a number\n"
    "  rewritable    yes if a rewrite can compute the record's channel time; no if it cannot\n"
    "                (no points, a zero ramp rate, a range that is not a number), and then\n"
    "                every rewrite of FILE fails\n"
    "agrees and rewritable are - for a record that is not correctable. The rows before a\n"
    "record that cannot be read are listed before the failure is reported.\n"
    "\n";

constexpr const char* kRewriteHelp =
    "Usage: binx-deadtime-cli rewrite INPUT OUTPUT (--dead-time NS | --no-correction)\n"
    "\n"
    "Returns the counts of every correctable record of INPUT to uncorrected counts, each with\n"
    "its own stored dead time, and stores the result at OUTPUT (which may be INPUT):\n"
    "  --dead-time NS, --dead-time=NS\n"
    "                   corrected again with a dead time of NS nanoseconds (\".\" separates\n"
    "                   the decimals; a negative NS is taken as it is)\n"
    "  --no-correction  left uncorrected, with dead-time correction disabled\n"
    "OUTPUT is replaced only by a complete file; on any failure it is left as it was.\n"
    "\n";

// A command line that was not understood; What names the first thing wrong with it.
struct UsageError {
  UsageError(std::string_view command, std::string_view what) {
    What = std::string(kProgram) + ": ";
    if (!command.empty()) What += std::string(command) + ": ";
    What += what;
  }
  std::string What;
};

// Each failure must stay one line on standard error whatever a path or a typed number holds.
// The backslash is doubled as well, so that a name with a backslash and an "n" in it cannot be
// mistaken for one with a newline.
std::string OneLine(std::string_view text) {
  std::string line;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      line += "\\n";
    } else if (c == '\t') {
      line += "\\t";
    } else if (c == '\r') {
      line += "\\r";
    } else if (c == '\\') {
      line += "\\\\";
    } else if (byte < 0x20 || byte == 0x7F) {
      std::array<char, 5> escaped{};
      std::snprintf(escaped.data(), escaped.size(), "\\x%02x", static_cast<unsigned>(byte));
      line += escaped.data();
    } else {
      line += c;
    }
  }
  return line;
}

// A digit or a full stop after the dash makes a number, so that "--dead-time -100" reads a
// negative dead time while "--dead-time --no-correction" lacks its value.
bool LooksLikeOption(std::string_view word) {
  return word.size() >= 2 && word[0] == '-' && (word[1] < '0' || word[1] > '9') && word[1] != '.';
}

enum class OptionId { Help, DeadTime, NoCorrection };

struct Option {
  std::string_view Name;
  OptionId Id;
  bool TakesValue;
};

struct CommandLine {
  std::vector<std::string> Operands;
  std::optional<std::string> DeadTime;
  bool NoCorrection = false;
  bool Help = false;
};

struct Command {
  std::string_view Name;
  std::vector<std::string_view> OperandNames;
  std::vector<Option> Options;  // besides --help and -h, which every command takes
  const char* Help;
  int (*Body)(const CommandLine& line, std::ostream& out, std::ostream& err);
};

const Option* FindOption(const Command& command, std::string_view name) {
  static constexpr std::array<Option, 2> help{{{"--help", OptionId::Help, false}, {"-h", OptionId::Help, false}}};
  for (const Option& option : help) {
    if (option.Name == name) return &option;
  }
  for (const Option& option : command.Options) {
    if (option.Name == name) return &option;
  }
  return nullptr;
}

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
    if (option == nullptr) throw UsageError(command.Name, "unknown option '" + name + "'");
    std::string value;
    if (equals != std::string::npos) {
      if (!option->TakesValue) throw UsageError(command.Name, name + " takes no value");
      value = word.substr(equals + 1);
    } else if (option->TakesValue) {
      if (i + 1 >= words.size() || LooksLikeOption(words[i + 1])) {
        throw UsageError(command.Name, name + " needs a value");
      }
      value = words[++i];
    }
    switch (option->Id) {
      case OptionId::Help:
        line.Help = true;
        return line;
      case OptionId::DeadTime:
        if (line.DeadTime) throw UsageError(command.Name, name + " given twice");
        line.DeadTime = value;
        break;
      case OptionId::NoCorrection:
        if (line.NoCorrection) throw UsageError(command.Name, name + " given twice");
        line.NoCorrection = true;
        break;
    }
  }
  if (line.Operands.size() < command.OperandNames.size()) {
    throw UsageError(command.Name, "missing " + std::string(command.OperandNames[line.Operands.size()]));
  }
  if (line.Operands.size() > command.OperandNames.size()) {
    throw UsageError(command.Name, "extra operand '" + line.Operands[command.OperandNames.size()] + "'");
  }
  return line;
}

int Survey(const CommandLine& line, std::ostream& out, std::ostream&) {
  const app::OpenedFile opened = app::OpenBinxFile(app::PathFromUtf8(line.Operands[0]));
  const app::SurveyDisplay display = app::DisplayOf(opened.Survey, ".");
  std::ostringstream text;
  text << display.Verdict << '\n';
  if (display.Consistent) {
    text << "Dead time correction enabled: " << (display.ShowsDeadTime ? "yes" : "no") << '\n';
    if (display.ShowsDeadTime) text << "Dead time (ns): " << display.DeadTimeText << '\n';
  }
  out << text.str();
  return 0;
}

int Records(const CommandLine& line, std::ostream& out, std::ostream&) {
  FileImage image = app::LoadBinxImage(app::PathFromUtf8(line.Operands[0]));
  WriteRecordsTable(image, ReadVersionWord(image.Bytes().first<2>()), out);
  return 0;
}

int Rewrite(const CommandLine& line, std::ostream& out, std::ostream& err) {
  if (line.DeadTime && line.NoCorrection) {
    throw UsageError("rewrite", "--dead-time and --no-correction cannot be given together");
  }
  if (!line.DeadTime && !line.NoCorrection) throw UsageError("rewrite", "needs --dead-time NS or --no-correction");
  const std::string& output = line.Operands[1];
  app::OpenedFile opened = app::OpenBinxFile(app::PathFromUtf8(line.Operands[0]));
  const bool applyCorrection = line.DeadTime.has_value();
  const Extended requested = applyCorrection ? app::ParseDeadTimeNs(*line.DeadTime, ".") : 0.0L;
  app::RewriteAndSave(opened, applyCorrection, requested, app::PathFromUtf8(output));
  // Where the file itself went to standard output, the line would end up inside its bytes.
  (IsStandardOutput(output) ? err : out) << OneLine(app::SavedMessage(output)) << '\n';
  return 0;
}

const Command* FindCommand(std::string_view name) {
  static const std::array<Command, 3> commands{{
      {"survey", {"FILE"}, {}, kSurveyHelp, Survey},
      {"records", {"FILE"}, {}, kRecordsHelp, Records},
      {"rewrite",
       {"INPUT", "OUTPUT"},
       {{"--dead-time", OptionId::DeadTime, true}, {"--no-correction", OptionId::NoCorrection, false}},
       kRewriteHelp,
       Rewrite},
  }};
  for (const Command& command : commands) {
    if (command.Name == name) return &command;
  }
  return nullptr;
}

int Dispatch(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  if (arguments.empty()) throw UsageError({}, "no command given");
  const std::string& first = arguments[0];
  if (first == "--help" || first == "-h" || first == "--version") {
    if (arguments.size() != 1) throw UsageError({}, first + " takes no arguments");
    if (first == "--version") {
      out << kProgram << ' ' << BINX_VERSION << '\n';
    } else {
      out << kHelp << kFooter << '\n' << kUsage;
    }
    return 0;
  }
  const Command* command = FindCommand(first);
  if (command == nullptr) {
    throw UsageError({}, (LooksLikeOption(first) ? "unknown option '" : "unknown command '") + first + "'");
  }
  const CommandLine line = Parse(*command, std::span(arguments).subspan(1));
  if (line.Help) {
    out << command->Help << kFooter;
    return 0;
  }
  return command->Body(line, out, err);
}

// The rows already listed go out before the reason the listing stopped. When a command fails
// and its output could not be written either, the command's own failure is the one reported.
int Fail(std::ostream& out, std::ostream& err, std::string_view message) {
  out.flush();
  err << OneLine(app::WithFullStop(message)) << '\n';
  return 1;
}

}  // namespace

int Run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  int status = 0;
  try {
    status = Dispatch(arguments, out, err);
  } catch (const UsageError& error) {
    err << OneLine(error.What) << '\n' << kUsage;
    return 2;
  } catch (const std::bad_alloc&) {
    return Fail(out, err, messages::OutOfMemory);
  } catch (const std::exception& error) {
    return Fail(out, err, error.what());
  }
  // A full disk or a closed pipe behind standard output must not pass for success.
  if (!out.flush()) return Fail(out, err, messages::StreamWrite);
  return status;
}

}  // namespace binx::cli
