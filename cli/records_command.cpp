#include "command_batch.h"
#include "command_table.h"
#include "json_output.h"
#include "one_line.h"
#include "records_table.h"

#include "app/failure.h"
#include "app/open_workflow.h"
#include "app/path_text.h"

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace binx::cli {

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
      OutputPieces pieces(sink);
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
    OutputPieces rows(sink);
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

}  // namespace binx::cli
