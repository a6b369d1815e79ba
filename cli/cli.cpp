#include "cli.h"

#include "batch_runner.h"
#include "file_list.h"
#include "json_output.h"
#include "one_line.h"
#include "output_names.h"
#include "platform.h"
#include "records_table.h"

#include "app/dead_time_text.h"
#include "app/error_text.h"
#include "app/failure.h"
#include "app/open_workflow.h"
#include "app/path_text.h"
#include "app/save_workflow.h"
#include "core/binx_error.h"
#include "core/messages.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>
#include <limits>
#include <optional>
#include <ostream>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

namespace binx::cli {

namespace {

constexpr std::string_view kProgram = "binx-deadtime-cli";

constexpr const char* kUsage =
    "Usage: binx-deadtime-cli survey [--format text|json] [--jobs N] [--files-from LIST] FILE...\n"
    "       binx-deadtime-cli records [--format tsv|json] [--jobs N] [--files-from LIST] FILE...\n"
    "       binx-deadtime-cli rewrite INPUT OUTPUT (--dead-time NS | --no-correction)\n"
    "       binx-deadtime-cli rewrite (--dead-time NS | --no-correction)\n"
    "                         (--output-dir DIR | --suffix SUFFIX | --in-place)\n"
    "                         [--jobs N] [--files-from LIST] FILE...\n"
    "       binx-deadtime-cli --help | --version\n";

constexpr const char* kFooter =
    "-- ends the options, for a file name that begins with -.\n"
    "Exit status: 0 done, 1 failed, for one FILE or more (the reasons on standard error),\n"
    "2 usage error.\n";

constexpr const char* kHelp =
    "binx-deadtime-cli: checks and changes the dead-time correction of BINX files\n"
    "(versions 6, 7 and 8).\n"
    "\n"
    "  survey FILE...   tell whether the dead-time correction is the same throughout FILE\n"
    "                   and, if so, whether it is enabled and with which dead time\n"
    "  records FILE...  list every record with its type, point count, DTenabled flag and\n"
    "                   dead time, marking those that differ from the first correctable one\n"
    "                   and those whose channel time a rewrite cannot compute\n"
    "  rewrite INPUT OUTPUT --dead-time NS\n"
    "                   return the counts of every correctable record to uncorrected counts,\n"
    "                   correct them again with a dead time of NS nanoseconds and store the\n"
    "                   result at OUTPUT (which may be INPUT)\n"
    "  rewrite INPUT OUTPUT --no-correction\n"
    "                   store the uncorrected counts, with dead-time correction disabled\n"
    "  rewrite --dead-time NS --suffix SUFFIX FILE...\n"
    "                   the same for each FILE, stored beside it with SUFFIX before .binx\n"
    "                   (--output-dir DIR: in DIR under its own name; --in-place: over FILE)\n"
    "  --format json    survey and records: one JSON document instead of text\n"
    "  --jobs N         work on N files at once (default: one per processor)\n"
    "  --files-from LIST\n"
    "                   survey, records and rewrite of FILE...: the FILEs named in LIST\n"
    "                   as well, one per line (- for standard input)\n"
    "  --files0-from LIST\n"
    "                   the same, each name ended by a NUL (find -print0)\n"
    "  COMMAND --help   show the help of one command\n"
    "  --help           show this text\n"
    "  --version        show the program's version\n"
    "\n"
    "OUTPUT is replaced only by a complete file; on any failure it is left as it was.\n";

constexpr const char* kJobsHelp =
    "  --jobs N         work on N files at once (default: one per processor); a listing\n"
    "                   comes in the order of the FILEs all the same\n"
    "  --files-from LIST\n"
    "                   the FILEs named in LIST too, after those given (which may then be\n"
    "                   none), one per line; - reads the names from standard input. Empty\n"
    "                   lines are passed over, and a carriage return that ends a line is\n"
    "                   not part of the name (a list written on Windows)\n"
    "  --files0-from LIST\n"
    "                   the same, each name ended by a NUL byte (find -print0); an empty\n"
    "                   name is an error. Not with --files-from. Either LIST is read byte\n"
    "                   for byte, or after a byte order mark as UTF-8 or UTF-16; on Windows\n"
    "                   one without a mark that is not UTF-8 is read in the ANSI code page.\n"
    "                   A name longer than any path the system takes is an error.\n";

constexpr const char* kSeveralHelp =
    "Each FILE that fails is named with its reason on standard error, and the others go on.\n"
    "On a terminal, standard error shows the progress while several FILEs are worked on.\n"
    "\n";

constexpr const char* kSurveyHelp =
    "Usage: binx-deadtime-cli survey [--format text|json] [--jobs N] [--files-from LIST] FILE...\n"
    "\n"
    "Tells whether the dead-time correction is the same throughout FILE and, if so, whether\n"
    "it is enabled and with which dead time in nanoseconds. With several FILEs each line\n"
    "begins with its FILE and a tab.\n"
    "  --format text    those lines (the default)\n"
    "  --format json    one JSON object (an array of them for several FILEs) with the keys\n"
    "                   file, bin_version, consistent, found, dt_enabled, dead_time_s,\n"
    "                   dead_time_ns (null where not a finite number, dead_time_nonfinite then\n"
    "                   nan, inf or -inf) and verdict; dt_enabled and the dead time are the\n"
    "                   first correctable record's, null when there is none. A FILE that fails\n"
    "                   has file, error and error_kind.\n";

constexpr const char* kRecordsHelp =
    "Usage: binx-deadtime-cli records [--format tsv|json] [--jobs N] [--files-from LIST] FILE...\n"
    "\n"
    "Lists the records of FILE in file order, one tab-separated row each under a row of\n"
    "column names:\n"
    "  file          FILE, when there are several (the column names come once, first)\n"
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
    "  --format tsv     those rows (the default)\n"
    "  --format json    one JSON object (an array of them for several FILEs) with file,\n"
    "                   bin_version and records, each record with number, offset, type, name\n"
    "                   (null if unknown), points, correctable, dt_enabled, dead_time_s,\n"
    "                   dead_time_ns (null where not a finite number, dead_time_nonfinite then\n"
    "                   nan, inf or -inf), agrees (ref, yes, no, not_comparable for a NaN dead\n"
    "                   time, null if not correctable) and rewritable (true, false, null); a\n"
    "                   FILE that fails adds error and error_kind.\n";

constexpr const char* kRewriteHelp =
    "Usage: binx-deadtime-cli rewrite INPUT OUTPUT (--dead-time NS | --no-correction)\n"
    "       binx-deadtime-cli rewrite (--dead-time NS | --no-correction)\n"
    "                         (--output-dir DIR | --suffix SUFFIX | --in-place)\n"
    "                         [--jobs N] [--files-from LIST] FILE...\n"
    "\n"
    "Returns the counts of every correctable record of INPUT to uncorrected counts, each with\n"
    "its own stored dead time, and stores the result at OUTPUT (which may be INPUT):\n"
    "  --dead-time NS, --dead-time=NS\n"
    "                   corrected again with a dead time of NS nanoseconds (\".\" separates\n"
    "                   the decimals; a negative NS is taken as it is)\n"
    "  --no-correction  left uncorrected, with dead-time correction disabled\n"
    "OUTPUT is replaced only by a complete file; on any failure it is left as it was.\n"
    "With one of these instead of OUTPUT, each FILE is rewritten so and stored:\n"
    "  --output-dir DIR in the folder DIR, which must exist, under its own file name\n"
    "  --suffix SUFFIX  beside it, with SUFFIX before .binx in place of its extension\n"
    "                   (--suffix _DTmod: run1.binx to run1_DTmod.binx, as the window proposes)\n"
    "  --in-place       over FILE itself\n"
    "A FILE that would be stored over itself (which only --in-place does), an empty SUFFIX or\n"
    "DIR, two FILEs that would be stored in one file, or a FILE that would be stored over\n"
    "another FILE is a usage error, and nothing is stored. Each stored file is reported on a\n"
    "line the moment it is stored; SIGINT or SIGTERM stops the batch after the files under way.\n";

// A command line that was not understood; What names the first thing wrong with it.
struct UsageError {
  UsageError(std::string_view command, std::string_view what) {
    What = std::string(kProgram) + ": ";
    if (!command.empty()) What += std::string(command) + ": ";
    What += what;
  }
  std::string What;
};

// A digit or a full stop after the dash makes a number or a file name such as "-1.binx", not
// an option.
bool LooksLikeOption(std::string_view word) {
  return word.size() >= 2 && word[0] == '-' && (word[1] < '0' || word[1] > '9') && word[1] != '.';
}

enum class OptionId { Help, DeadTime, NoCorrection, Format, Jobs, OutputDir, Suffix, InPlace, FilesFrom, Files0From };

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

constexpr std::array<Option, 2> kHelpOptions{{{"--help", OptionId::Help, false}, {"-h", OptionId::Help, false}}};

const Option* FindOption(const Command& command, std::string_view name) {
  for (const Option& option : kHelpOptions) {
    if (option.Name == name) return &option;
  }
  for (const Option& option : command.Options) {
    if (option.Name == name) return &option;
  }
  return nullptr;
}

// "unknown option '--dead'", and where it begins the name of options the user could have
// meant, those: "; did you mean '--dead-time'?".
std::string UnknownOption(std::string_view name, std::span<const std::string_view> known) {
  std::string text = "unknown option '" + std::string(name) + "'";
  if (!name.starts_with("--")) return text;
  std::vector<std::string_view> meant;
  for (const std::string_view option : known) {
    if (option.starts_with(name)) meant.push_back(option);
  }
  for (std::size_t i = 0; i < meant.size(); ++i) {
    text += i == 0 ? "; did you mean '" : i + 1 == meant.size() ? " or '" : ", '";
    text += std::string(meant[i]) + "'";
  }
  if (!meant.empty()) text += "?";
  return text;
}

std::string UnknownOption(const Command& command, std::string_view name) {
  std::vector<std::string_view> known{kHelpOptions[0].Name};
  for (const Option& option : command.Options) known.push_back(option.Name);
  return UnknownOption(name, known);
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
}

// Whether --format asks for JSON; other is the name of the default, text or tsv.
bool WantsJson(std::string_view command, const CommandLine& line, std::string_view other) {
  if (!line.Format || *line.Format == other) return false;
  if (*line.Format == "json") return true;
  throw UsageError(command, "--format takes " + std::string(other) + " or json, not '" + *line.Format + "'");
}

// No more threads than files, and without --jobs one per processor.
unsigned JobsOf(std::string_view command, const CommandLine& line) {
  const auto files = static_cast<unsigned>(std::min<std::size_t>(line.Operands.size(), std::numeric_limits<unsigned>::max()));
  if (!line.Jobs) return std::max(1U, std::min(platform::ProcessorCount(), files));
  const std::string& text = *line.Jobs;
  const bool digits = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  unsigned jobs = 0;
  const std::errc error = std::from_chars(text.data(), text.data() + text.size(), jobs).ec;
  if (!digits || (error == std::errc{} && jobs == 0)) {
    throw UsageError(command, "--jobs takes a whole number from 1 up, not '" + text + "'");
  }
  // Any number of jobs beyond the files' is the files'.
  if (error == std::errc::result_out_of_range) jobs = files;
  return std::max(1U, std::min(jobs, files));
}

Batch BatchOf(std::string_view command, const CommandLine& line) {
  Batch batch;
  batch.Files = line.Operands;
  batch.Jobs = JobsOf(command, line);
  batch.Progress = platform::StandardErrorIsTerminal();
  return batch;
}

// With one FILE its JSON object, with several an array of them.
void FrameJson(Batch& batch) {
  if (batch.Files.size() > 1) {
    // Whole strings moved in: g++ 12 at -O3 takes an assignment of a short literal here for an
    // overlapping copy (-Wrestrict).
    batch.Before = std::string("[\n");
    batch.Between = std::string(",\n");
    batch.After = std::string("\n]\n");
  } else {
    batch.After = std::string("\n");
  }
}

int IndentOf(const Batch& batch) { return batch.Files.size() > 1 ? 1 : 0; }

void AddCurrentError(Json& object, FileOutcome& outcome) {
  const app::Failure failure = app::CurrentFailure();
  outcome.Error = failure.Message;
  AddError(object, failure.Message, failure.Kind);
}

std::string SurveyText(const DeadTimeSurvey& survey) {
  const app::SurveyDisplay display = app::DisplayOf(survey, ".");
  std::string text = display.Verdict + '\n';
  if (display.Consistent) {
    text += std::string("Dead time correction enabled: ") + (display.ShowsDeadTime ? "yes" : "no") + '\n';
    if (display.ShowsDeadTime) text += "Dead time (ns): " + display.DeadTimeText + '\n';
  }
  return text;
}

int Survey(const CommandLine& line, std::ostream& out, std::ostream& err) {
  static constexpr std::array<std::string_view, 1> names{"FILE"};
  CheckOperands("survey", line, names, true);
  const bool json = WantsJson("survey", line, "text");
  Batch batch = BatchOf("survey", line);
  if (json) FrameJson(batch);
  const bool several = batch.Files.size() > 1;
  const auto work = [&](std::size_t file) {
    const std::string& name = batch.Files[file];
    FileOutcome outcome;
    if (json) {
      Json object{{"file", name}};
      try {
        const app::OpenedFile opened = app::OpenBinxFile(app::PathFromUtf8(name));
        object = SurveyObject(name, opened.BinVersion, opened.Survey);
      } catch (const std::exception&) {
        AddCurrentError(object, outcome);
      }
      outcome.Out = JsonText(object, IndentOf(batch));
      return outcome;
    }
    const std::string text = SurveyText(app::OpenBinxFile(app::PathFromUtf8(name)).Survey);
    outcome.Out = several ? PrefixLines(text, OneLine(name) + '\t') : text;
    return outcome;
  };
  return RunBatch(batch, work, out, err) ? 0 : 1;
}

// Gathers a file's output into pieces big enough that handing each one over costs little.
class Pieces {
 public:
  explicit Pieces(OutputSink& sink) : sink_(sink) {}
  std::string& Text() { return text_; }
  void Added() {
    if (text_.size() >= kPieceSize) HandOver();
  }
  void HandOver() {
    if (!text_.empty()) sink_.Write(text_);
    text_.clear();
  }

 private:
  static constexpr std::size_t kPieceSize = std::size_t{64} << 10;
  OutputSink& sink_;
  std::string text_;
};

// Each row or record object goes out as it is made: the listing of a big file is larger than
// its records' headers.
int Records(const CommandLine& line, std::ostream& out, std::ostream& err) {
  static constexpr std::array<std::string_view, 1> names{"FILE"};
  CheckOperands("records", line, names, true);
  const bool json = WantsJson("records", line, "tsv");
  Batch batch = BatchOf("records", line);
  const bool several = batch.Files.size() > 1;
  if (json) {
    FrameJson(batch);
  } else if (several) {
    batch.Before = "file\t" + std::string(RecordColumnNames);
  }
  const auto work = [&](std::size_t file, OutputSink& sink) {
    const std::string& name = batch.Files[file];
    FileOutcome outcome;
    app::OpenedFile opened;
    if (json) {
      try {
        opened = app::LoadBinxFile(app::PathFromUtf8(name));
      } catch (const std::exception&) {
        Json object{{"file", name}};
        AddCurrentError(object, outcome);
        outcome.Out = JsonText(object, IndentOf(batch));
        return outcome;
      }
      Pieces pieces(sink);
      RecordsObjectWriter writer(pieces.Text(), name, opened.BinVersion, IndentOf(batch));
      std::optional<app::Failure> failure;
      try {
        ReportRecords(opened.Image, opened.BinVersion, [&](const RecordReport& report) {
          writer.Add(report);
          pieces.Added();
        });
      } catch (const std::exception&) {
        failure = app::CurrentFailure();
        outcome.Error = failure->Message;
      }
      writer.End(failure ? &*failure : nullptr);
      pieces.HandOver();
      return outcome;
    }
    opened = app::LoadBinxFile(app::PathFromUtf8(name));
    Pieces rows(sink);
    if (!several) rows.Text() += RecordColumnNames;
    const std::string prefix = several ? OneLine(name) + '\t' : std::string();
    try {
      ReportRecords(opened.Image, opened.BinVersion, [&](const RecordReport& report) {
        AppendRecordRow(rows.Text(), report, prefix);
        rows.Added();
      });
    } catch (const std::exception&) {
      outcome.Error = CurrentFailureMessage();
    }
    rows.HandOver();
    return outcome;
  };
  return RunBatch(batch, work, out, err) ? 0 : 1;
}

void CheckCorrection(const CommandLine& line) {
  if (line.DeadTime && line.NoCorrection) {
    throw UsageError("rewrite", "--dead-time and --no-correction cannot be given together");
  }
  if (!line.DeadTime && !line.NoCorrection) throw UsageError("rewrite", "needs --dead-time NS or --no-correction");
}

int RewriteOne(const CommandLine& line, std::ostream& out, std::ostream& err) {
  static constexpr std::array<std::string_view, 2> names{"INPUT", "OUTPUT"};
  CheckOperands("rewrite", line, names, false);
  if (line.Jobs) throw UsageError("rewrite", "--jobs needs --output-dir, --suffix or --in-place");
  CheckCorrection(line);
  const std::string& output = line.Operands[1];
  app::OpenedFile opened = app::OpenBinxFile(app::PathFromUtf8(line.Operands[0]));
  const bool applyCorrection = line.DeadTime.has_value();
  const Extended requested = applyCorrection ? app::ParseDeadTimeNs(*line.DeadTime, ".") : 0.0L;
  app::RewriteAndSave(opened, applyCorrection, requested, app::PathFromUtf8(output));
  // Where the file itself went to standard output, the line would end up inside its bytes.
  (platform::IsStandardOutput(output) ? err : out) << OneLine(app::SavedMessage(output)) << '\n';
  return 0;
}

// Everything that could refuse the whole call is checked before the first file is read.
int RewriteMany(const CommandLine& line, std::ostream& out, std::ostream& err) {
  static constexpr std::array<std::string_view, 1> names{"FILE"};
  CheckOperands("rewrite", line, names, true);
  CheckCorrection(line);
  if (*line.Rule == OutputRule::Suffix &&
      (line.RuleValue.find('/') != std::string::npos || app::PathFromUtf8(line.RuleValue).has_parent_path())) {
    throw UsageError("rewrite", "--suffix cannot hold a '/'");
  }
  // An unset shell variable gives an empty word, and that would put every output over its input.
  if (*line.Rule == OutputRule::Suffix && line.RuleValue.empty()) throw UsageError("rewrite", "--suffix cannot be empty");
  if (*line.Rule == OutputRule::Folder && line.RuleValue.empty()) {
    throw UsageError("rewrite", "--output-dir needs a folder, not an empty name");
  }
  Batch batch = BatchOf("rewrite", line);
  const std::vector<std::string> outputs = PlanOutputs(batch.Files, *line.Rule, line.RuleValue);
  if (const std::optional<OutputClash> clash = FindClash(batch.Files, outputs, *line.Rule == OutputRule::InPlace)) {
    const std::string input = "'" + batch.Files[clash->Input] + "'";
    const std::string other = "'" + batch.Files[clash->Other] + "'";
    switch (clash->Kind) {
      case ClashKind::OverItself:
        throw UsageError("rewrite", input + " would be stored over itself, which only --in-place does");
      case ClashKind::OverAnotherInput:
        throw UsageError("rewrite", input + " would be stored over " + other + ", another FILE");
      case ClashKind::SameOutput:
        throw UsageError("rewrite", input + " and " + other + " would be stored in the same file");
    }
  }
  // Each line goes out as its file is stored: a caller that ends the batch early still learns
  // of every file stored, in the order they were.
  batch.AsDone = true;
  const bool applyCorrection = line.DeadTime.has_value();
  const Extended requested = applyCorrection ? app::ParseDeadTimeNs(*line.DeadTime, ".") : 0.0L;
  if (*line.Rule == OutputRule::Folder) {
    if (const int error = platform::FolderError(line.RuleValue); error != 0) {
      throw app::CannotCreateError(outputs.front(), error);
    }
  }
  const auto work = [&](std::size_t file) {
    app::OpenedFile opened = app::OpenBinxFile(app::PathFromUtf8(batch.Files[file]));
    app::RewriteAndSave(opened, applyCorrection, requested, app::PathFromUtf8(outputs[file]));
    FileOutcome outcome;
    std::string saved = OneLine(app::SavedMessage(outputs[file])) + '\n';
    (platform::IsStandardOutput(outputs[file]) ? outcome.Notice : outcome.Out) = std::move(saved);
    return outcome;
  };
  // Ended by a signal at any moment, the program could have stored a file without a word of
  // it: a signal stops the batch after the files under way, whose lines then go out first.
  bool stored = false;
  {
    const platform::StopOnSignal stopping;
    stored = RunBatch(batch, work, out, err);
  }
  out.flush();
  platform::EndIfStopAsked();
  return stored ? 0 : 1;
}

// Without an option that says where each file goes, the two operands are INPUT and OUTPUT.
int Rewrite(const CommandLine& line, std::ostream& out, std::ostream& err) {
  return line.Rule ? RewriteMany(line, out, err) : RewriteOne(line, out, err);
}

const Command* FindCommand(std::string_view name) {
  static const std::array<Command, 3> commands{{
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
      {"rewrite",
       {{"--dead-time", OptionId::DeadTime, true},
        {"--no-correction", OptionId::NoCorrection, false},
        {"--output-dir", OptionId::OutputDir, true},
        {"--suffix", OptionId::Suffix, true},
        {"--in-place", OptionId::InPlace, false},
        {"--jobs", OptionId::Jobs, true},
        {"--files-from", OptionId::FilesFrom, true},
        {"--files0-from", OptionId::Files0From, true}},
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
    static constexpr std::array<std::string_view, 2> programOptions{"--help", "--version"};
    throw UsageError({}, LooksLikeOption(first) ? UnknownOption(first, programOptions) : "unknown command '" + first + "'");
  }
  CommandLine line = Parse(*command, std::span(arguments).subspan(1));
  if (line.Help) {
    out << command->Help << kJobsHelp << kSeveralHelp << kFooter;
    return 0;
  }
  if (line.FilesFrom && line.Files0From) {
    throw UsageError(command->Name, "--files-from and --files0-from cannot be given together");
  }
  if (line.FilesFrom || line.Files0From) {
    const std::string option = line.FilesFrom ? "--files-from" : "--files0-from";
    // Said before the list is read, which may be all of standard input.
    if (command->Name == "rewrite" && !line.Rule) {
      throw UsageError("rewrite", option + " needs --output-dir, --suffix or --in-place");
    }
    try {
      AddListedFiles(line.FilesFrom ? *line.FilesFrom : *line.Files0From,
                     line.FilesFrom ? ListSeparator::LineEnd : ListSeparator::Nul, line.Operands);
    } catch (const FileListError& error) {
      throw UsageError(command->Name, option + ": " + error.what());
    }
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
  } catch (const std::exception&) {
    return Fail(out, err, app::CurrentFailure().Message);
  }
  // A full disk or a closed pipe behind standard output must not pass for success; where files
  // failed, their reasons are what is reported.
  if (!out.flush() && status == 0) return Fail(out, err, messages::StreamWrite);
  return status;
}

}  // namespace binx::cli
