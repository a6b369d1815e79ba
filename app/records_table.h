#pragma once

#include "opened_file.h"
#include "record_counts.h"

#include "core/extended_float.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The records view's table as every front end shows it: its columns, each cell's text and
// tooltip, which rows are marked, their order and the rows copied as text. Only the drawing
// is a toolkit's own. Texts in UTF-8.
namespace binx::app {

// After the survey's columns, what identifies the measurement, read for display only.
enum RecordsColumn : int {
  ColRecord, ColOffset, ColType, ColPoints, ColDTenabled, ColDeadTime, ColAgrees, ColRewrite,
  ColPosition, ColRun, ColSet, ColGrain, ColSample, RecordsColumnCount
};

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

  [[nodiscard]] std::size_t Size() const { return Records.Records.size(); }
  // Rows are the listing's records in file order, from 0.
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

 private:
  [[nodiscard]] double SortKey(std::size_t row, int column) const;
  // Worked out only for the rows asked for, once per setting: a save's trial of each of many
  // thousand records would cost more than listing them.
  [[nodiscard]] const std::optional<std::string>& SaveFailure(std::size_t row) const;

  RecordListing Records;
  const OpenedFile* File = nullptr;
  std::string DecimalSeparator = ".";
  bool ApplyCorrection = false;
  std::optional<Extended> RequestedDeadTimeNs = 0.0L;
  mutable std::vector<std::optional<std::optional<std::string>>> SaveFailures;
};

}  // namespace binx::app
