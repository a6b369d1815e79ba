#pragma once

#include "opened_file.h"
#include "record_counts.h"
#include "record_impact.h"
#include "records_view_content.h"

#include "core/extended_float.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The records view's table as every front end shows it: its columns, each cell's text and
// tooltip, which rows are marked, their order and the rows copied as text. Only the drawing
// is a toolkit's own. Texts in UTF-8.
namespace binx::app {

// After the survey's columns, what identifies the measurement and its stimulation, read for
// display only, then what a save with the Output settings would change (the impact figures).
enum RecordsColumn : int {
  ColRecord, ColOffset, ColType, ColPoints, ColDTenabled, ColDeadTime, ColAgrees, ColRewrite,
  ColPosition, ColRun, ColSet, ColGrain, ColSample, ColLightSource, ColLightPower, ColChannelTime,
  ColPeakRate, ColDeadFractionStored, ColDeadFractionNew, ColLargestChange, ColSummedChange,
  RecordsColumnCount
};

// "none", "lamp", … "IR laser (single grain)" for the light sources 0 .. 7, "-" for any other.
[[nodiscard]] const char* LightSourceName(std::uint8_t lightSource);

// "record", "offset", "type", … "sample".
[[nodiscard]] const char* RecordsColumnTitle(int column);
// Words are read from the left, numbers from the right.
[[nodiscard]] bool LeftAligned(int column);
// A column's first width in widths of the digit 0 (0 for the last, which takes the rest).
[[nodiscard]] int ColumnWidthInDigits(int column);

// A header's sample name as text: UTF-8 where its bytes are that, otherwise Latin-1, which
// shows every byte as some character. The file says nothing of its encoding.
[[nodiscard]] std::string SampleText(const std::string& sample);

class RecordsTable {
 public:
  // Replaces every row. file is the listing's, borrowed until the next SetListing (nullptr for
  // none): the rewrite column tries each record's save on a copy of it. Dead times are
  // written with decimalSeparator.
  void SetListing(RecordListing listing, const OpenedFile* file, std::string decimalSeparator);
  [[nodiscard]] const RecordListing& Listing() const { return Records; }
  // The Output settings as they stand (no dead time: the text does not read as one); the
  // rewrite column says which records a save with them would fail on.
  void SetOutputSettings(bool applyCorrection, std::optional<Extended> requestedDeadTimeNs);

  // The save's figures, one per listed record in file order (FileImpact::Records), worked out
  // for the Output settings as they stand; empty for none (their columns then show "-", and
  // the rewrite column tries the save itself). Figures of another listing are ignored;
  // SetListing and SetOutputSettings drop them, being figures of what was there before.
  void SetImpacts(std::vector<RecordImpact> impacts);
  [[nodiscard]] const std::vector<RecordImpact>& Impacts() const { return ImpactFigures; }
  // The row's figures; nullptr when there are none for it.
  [[nodiscard]] const RecordImpact* Impact(std::size_t row) const;
  void SetMarkThresholds(const MarkThresholds& thresholds) { Thresholds = thresholds; }
  [[nodiscard]] const MarkThresholds& MarkThresholdsInUse() const { return Thresholds; }
  [[nodiscard]] std::vector<MarkKind> MarkKindsOf(std::size_t row) const;

  [[nodiscard]] std::size_t Size() const { return Records.Records.size(); }
  // Rows are the listing's records in file order, from 0. Marked for every MarkKind, the
  // save's figures with the thresholds set.
  [[nodiscard]] bool Marked(std::size_t row) const;
  [[nodiscard]] std::string Text(std::size_t row, int column) const;
  // Why the row is marked and, in the rewrite column, why a save with the settings as they
  // stand fails on it; empty when there is nothing to say.
  [[nodiscard]] std::string ToolTip(std::size_t row, int column) const;
  // Numbers are compared as numbers; a NaN dead time sorts after every other.
  [[nodiscard]] bool SortsBefore(std::size_t left, std::size_t right, int column) const;
  // The rows shown: all, or only the marked ones, in file order where the column ranks them
  // the same; descending reverses the column's order, not file order within a rank.
  [[nodiscard]] std::vector<std::size_t> ShownRows(int column, bool descending, bool onlyMarked) const;
  // The rows' texts as tab-separated lines under a line of the column titles, each line ended
  // by a line feed.
  [[nodiscard]] std::string TabSeparated(const std::vector<std::size_t>& rows) const;
  // The longest of the column's title and texts, in characters, for a width that fits them
  // all. The rewrite column's failures count only where they are known: from the figures, or
  // from a save tried for a row shown before.
  [[nodiscard]] std::string WidestText(int column) const;

 private:
  [[nodiscard]] double SortKey(std::size_t row, int column) const;
  [[nodiscard]] std::optional<std::string> RowSaveFailure(std::size_t row) const;
  [[nodiscard]] std::string ImpactText(std::size_t row, int column) const;
  // Worked out only for the rows asked for, once per setting: a save's trial of each of many
  // thousand records would cost more than listing them.
  [[nodiscard]] const std::optional<std::string>& SaveFailure(std::size_t row) const;

  RecordListing Records;
  const OpenedFile* File = nullptr;
  std::string DecimalSeparator = ".";
  bool ApplyCorrection = false;
  std::optional<Extended> RequestedDeadTimeNs = 0.0L;
  mutable std::vector<std::optional<std::optional<std::string>>> SaveFailures;
  std::vector<RecordImpact> ImpactFigures;
  MarkThresholds Thresholds;
};

}  // namespace binx::app
