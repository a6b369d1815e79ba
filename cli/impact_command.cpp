#include "command_batch.h"
#include "command_table.h"
#include "impact_rows.h"
#include "json_output.h"
#include "one_line.h"

#include "app/dead_time_text.h"
#include "app/decimal_reading.h"
#include "app/failure.h"
#include "app/open_workflow.h"
#include "app/path_text.h"
#include "app/record_impact.h"

#include <array>
#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace binx::cli {

namespace {

// "0.1,1,5": each a percentage from 0 up, "." before the decimals.
std::vector<double> ThresholdsOf(const std::string& text) {
  std::vector<double> thresholds;
  std::size_t from = 0;
  while (true) {
    const std::size_t comma = text.find(',', from);
    const std::string_view item = std::string_view(text).substr(from, comma == std::string::npos ? comma : comma - from);
    std::optional<Extended> value;
    try {
      value = app::ParseDeadTimeNs(item, ".");
    } catch (const BinxError&) {
    }
    if (!value || !(*value >= 0) || !std::isfinite(static_cast<double>(*value))) {
      throw UsageError("impact", "--threshold takes percentages from 0 up separated by commas, not '" + text + "'");
    }
    thresholds.push_back(static_cast<double>(*value));
    if (comma == std::string::npos) return thresholds;
    from = comma + 1;
  }
}

app::ImpactSettings SettingsOf(const CommandLine& line) {
  if (line.DeadTime && line.NoCorrection) {
    throw UsageError("impact", "--dead-time and --no-correction cannot be given together");
  }
  if (!line.DeadTime && !line.NoCorrection) throw UsageError("impact", "needs --dead-time NS or --no-correction");
  app::ImpactSettings settings;
  if (line.Threshold) settings.ThresholdsPercent = ThresholdsOf(*line.Threshold);
  settings.ApplyCorrection = line.DeadTime.has_value();
  // Read as the rewrite reads it, so that a dead time it refuses is refused here too.
  settings.RequestedDeadTimeNs = settings.ApplyCorrection ? app::ParseDeadTimeNs(*line.DeadTime, ".") : 0.0L;
  return settings;
}

}  // namespace

// Each row or record object goes out as it is made, and only what the file's line needs is
// kept of the records before: a big file's figures are larger than its records' headers.
int Impact(const CommandLine& line, std::ostream& out, std::ostream& err) {
  static constexpr std::array<std::string_view, 1> names{"FILE"};
  CheckOperands("impact", line, names, true);
  const bool json = WantsJson("impact", line, "tsv");
  const app::ImpactSettings settings = SettingsOf(line);
  Batch batch = BatchOf("impact", line);
  const bool several = batch.Files.size() > 1;
  const std::string columns = ImpactColumnNames(settings.ThresholdsPercent);
  if (json) {
    FrameJson(batch);
  } else if (several) {
    batch.Before = "file\t" + columns;
  }
  const auto work = [&](std::size_t file, OutputSink& sink) {
    const std::string& name = batch.Files[file];
    FileOutcome outcome;
    app::OpenedFile opened;
    try {
      opened = app::LoadBinxFile(app::PathFromUtf8(name));
    } catch (const std::exception&) {
      if (!json) throw;
      Json object{{"file", name}};
      AddCurrentError(object, outcome);
      outcome.Out = JsonText(object, IndentOf(batch));
      return outcome;
    }
    OutputPieces pieces(sink);
    app::ImpactTally tally(settings);
    std::optional<ImpactObjectWriter> writer;
    const std::string prefix = several ? OneLine(name) + '\t' : std::string();
    if (json) {
      writer.emplace(pieces.Text(), name, opened.BinVersion, settings, IndentOf(batch));
    } else if (!several) {
      pieces.Text() += columns;
    }
    // The headers walked as the listing walks them, each record worked out as it is reached.
    std::optional<app::Failure> failure;
    try {
      ReportRecords(opened.Image, opened.BinVersion, [&](const RecordReport& report) {
        const app::ListedRecord record{report, FpFault::None};
        const app::RecordImpact impact = app::ImpactOfRecord(opened, record, settings);
        tally.Add(impact);
        if (writer) {
          writer->Add(record, impact);
        } else {
          AppendImpactRow(pieces.Text(), record, impact, prefix);
        }
        pieces.Added();
      });
    } catch (const std::exception&) {
      failure = app::CurrentFailure();
      outcome.Error = failure->Message;
    }
    if (writer) {
      writer->End(tally.Line("."), failure ? &*failure : nullptr);
    } else {
      pieces.Text() += "# " + prefix + OneLine(tally.Line(".")) + '\n';
    }
    pieces.HandOver();
    return outcome;
  };
  return RunBatch(batch, work, out, err) ? 0 : 1;
}

}  // namespace binx::cli
