#include "command_batch.h"
#include "command_table.h"
#include "one_line.h"
#include "output_names.h"
#include "platform.h"
#include "rewrite_report_json.h"

#include "app/dead_time_text.h"
#include "app/error_text.h"
#include "app/open_workflow.h"
#include "app/atomic_save.h"
#include "app/path_text.h"
#include "app/record_impact.h"
#include "app/rewrite_report.h"
#include "app/save_workflow.h"

#include <array>
#include <filesystem>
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

// Whether the two names reach one file: by the system's identity of the file where both exist,
// otherwise by the paths as the system would resolve them.
bool SameFile(const std::string& a, const std::string& b) {
  const std::filesystem::path first = app::PathFromUtf8(a);
  const std::filesystem::path second = app::PathFromUtf8(b);
  std::error_code error;
  if (std::filesystem::exists(first, error) && std::filesystem::exists(second, error)) {
    return std::filesystem::equivalent(first, second, error);
  }
  const std::filesystem::path one = std::filesystem::weakly_canonical(first, error);
  if (error) return false;
  const std::filesystem::path other = std::filesystem::weakly_canonical(second, error);
  return !error && one == other;
}

// The report is a file of its own: written over INPUT or OUTPUT it would lose one of them.
void CheckReport(const CommandLine& line) {
  if (!line.Report) {
    if (line.Format) throw UsageError("rewrite", "--format needs --report");
    return;
  }
  const std::string& report = *line.Report;
  if (report.empty()) throw UsageError("rewrite", "--report needs a file name, not an empty one");
  if (report == "-") throw UsageError("rewrite", "--report needs a file; '-' would be standard output");
  if (SameFile(report, line.Operands[0])) {
    throw UsageError("rewrite", "--report '" + report + "' is INPUT; the report needs a file of its own");
  }
  if (line.Operands[1] != "-" && SameFile(report, line.Operands[1])) {
    throw UsageError("rewrite", "--report '" + report + "' is OUTPUT; the report needs a file of its own");
  }
}

int RewriteOne(const CommandLine& line, std::ostream& out, std::ostream& err) {
  static constexpr std::array<std::string_view, 2> names{"INPUT", "OUTPUT"};
  CheckOperands("rewrite", line, names, false);
  if (line.Jobs) throw UsageError("rewrite", "--jobs needs --output-dir, --suffix or --in-place");
  CheckCorrection(line);
  const bool json = WantsJson("rewrite", line, "text");
  CheckReport(line);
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
  // What the report says of the input is taken before the save rewrites the image in place.
  std::optional<app::ReportedFile> input;
  app::RecordListing listing;
  app::FileImpact impact;
  const app::ImpactSettings settings{applyCorrection, requested};
  if (line.Report) {
    input = app::ReportedFileOf(line.Operands[0], opened.Image.Bytes());
    listing = app::ListRecords(opened);
    impact = app::ImpactOfFile(opened, listing, settings);
  }
  app::RewriteAndSave(opened, applyCorrection, requested, app::PathFromUtf8(target));
  // Where the file itself went to standard output, the line would end up inside its bytes.
  std::ostream& lines = platform::IsStandardOutput(target) ? err : out;
  lines << OneLine(app::SavedMessage(output)) << '\n';
  if (!line.Report) return 0;
  const app::RewriteReport report = app::MakeRewriteReport(
      std::move(*input), app::ReportedFileOf(output, opened.Image.Bytes()), listing, impact, settings);
  const std::string text = json ? JsonText(RewriteReportObject(report), 0) + '\n' : app::RewriteReportText(report, ".");
  app::SaveAtomically(app::PathFromUtf8(*line.Report),
                      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  lines << OneLine("Report of the rewrite stored at " + *line.Report) << '\n';
  return 0;
}

// Everything that could refuse the whole call is checked before the first file is read.
int RewriteMany(const CommandLine& line, std::ostream& out, std::ostream& err) {
  static constexpr std::array<std::string_view, 1> names{"FILE"};
  CheckOperands("rewrite", line, names, true);
  CheckCorrection(line);
  if (line.Report) throw UsageError("rewrite", "--report needs INPUT and OUTPUT, one file");
  if (line.Format) throw UsageError("rewrite", "--format needs --report");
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
