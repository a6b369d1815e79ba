#include "command_batch.h"
#include "command_table.h"
#include "one_line.h"
#include "output_names.h"
#include "platform.h"

#include "app/dead_time_text.h"
#include "app/error_text.h"
#include "app/open_workflow.h"
#include "app/path_text.h"
#include "app/save_workflow.h"

#include <array>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace binx::cli {

namespace {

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
  // "-" is standard output, written as the path that reaches it is: a pipe or a device gets
  // the bytes, a file that standard output goes to is replaced.
  std::string target = output;
  if (output == "-") {
    const std::optional<std::string> standardOutput = platform::StandardOutputPath();
    if (!standardOutput) {
      throw UsageError("rewrite", "'-' as OUTPUT would be standard output, which is not written on this system; " +
                                      std::string(kCurrentFolderDash) + " names a file called -");
    }
    target = *standardOutput;
  }
  app::OpenedFile opened = app::OpenBinxFile(app::PathFromUtf8(line.Operands[0]));
  const bool applyCorrection = line.DeadTime.has_value();
  const Extended requested = applyCorrection ? app::ParseDeadTimeNs(*line.DeadTime, ".") : 0.0L;
  app::RewriteAndSave(opened, applyCorrection, requested, app::PathFromUtf8(target));
  // Where the file itself went to standard output, the line would end up inside its bytes.
  (platform::IsStandardOutput(target) ? err : out) << OneLine(app::SavedMessage(output)) << '\n';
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
    FileOutcome outcome;
    outcome.Stored = std::make_shared<platform::StoredLine>(platform::IsStandardOutput(outputs[file]),
                                                            OneLine(app::SavedMessage(outputs[file])) + '\n');
    app::RewriteAndSave(opened, applyCorrection, requested, app::PathFromUtf8(outputs[file]));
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
  platform::EndIfStopAsked(err);
  return stored ? 0 : 1;
}

}  // namespace

// Without an option that says where each file goes, the two operands are INPUT and OUTPUT.
int Rewrite(const CommandLine& line, std::ostream& out, std::ostream& err) {
  return line.Rule ? RewriteMany(line, out, err) : RewriteOne(line, out, err);
}

}  // namespace binx::cli
