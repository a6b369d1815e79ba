#include "records_window_model.h"

#include "error_text.h"
#include "failure.h"
#include "path_text.h"
#include "records_view_content.h"

#include "core/extended_float.h"

#include <algorithm>
#include <utility>

namespace binx::app {

RecordsWindowModel::RecordsWindowModel(std::string decimalSeparator, std::string groupSeparator)
    : DecimalSeparator(std::move(decimalSeparator)), GroupSeparator(std::move(groupSeparator)) {
  ShowFile(nullptr, 0, std::nullopt);
}

void RecordsWindowModel::Follow(const MainWindowModel& main) {
  SetOutput(main.Output());
  ShowFile(main.File(), main.OpenRevision(), main.LastSavedPath());
}

void RecordsWindowModel::ShowFile(const OpenedFile* file, std::uint64_t openRevision,
                                  const std::optional<std::string>& savedPath) {
  // A save rewrites the file in place and keeps its open's revision: the records looked at stay
  // selected, as rows of the listing, which a save never reorders.
  const bool sameFile = file != nullptr && Shown != nullptr && openRevision == ShownOpen;
  std::vector<std::size_t> keep;
  std::optional<std::size_t> keepCurrent;
  if (sameFile) {
    keep = SelectedRows;
    keepCurrent = CurrentRow;
  }
  Shown = file;
  ShownOpen = openRevision;
  RecordListing listing;
  StopReason.clear();
  if (file != nullptr) {
    try {
      const ExtendedPrecisionScope precision;
      listing = ListRecords(*file);
      StopReason = StopText(listing);
    } catch (...) {
      StopReason = WithFullStop(CurrentFailure().Message);
    }
  }
  Records.SetListing(std::move(listing), file, DecimalSeparator);
  Records.SetOutputSettings(Settings.ApplyCorrection, Settings.RequestedDeadTimeNs);
  std::optional<RecordsShown> shown;
  if (file != nullptr) shown = RecordsShown{Utf8Text(file->Path), savedPath};
  TitleText = RecordsTitle(shown);
  ShownText = RecordsShownLine(shown);
  CountText = RecordsCountLine(Records.Listing(), GroupSeparator);
  SelectedRows.clear();
  CurrentRow.reset();
  Reorder();
  Select(keep, keepCurrent);
}

void RecordsWindowModel::SetOutput(const OutputSettings& settings) {
  if (settings == Settings) return;
  Settings = settings;
  Records.SetOutputSettings(Settings.ApplyCorrection, Settings.RequestedDeadTimeNs);
  // The rewrite column says what a save with these settings would do.
  ++RowsChanges;
}

std::string RecordsWindowModel::EmptyLine() const {
  return Shown == nullptr ? std::string() : EmptyTableText(Records.Listing(), OnlyMarkedRows);
}

std::string RecordsWindowModel::SavedLegendText() const {
  return SavedLegend(Settings.ApplyCorrection, Settings.RequestedDeadTimeNs, DecimalSeparator);
}

void RecordsWindowModel::SortBy(int column) { SetSort(column, column == Column && !Down); }

void RecordsWindowModel::SetSort(int column, bool descending) {
  if (column < 0 || column >= RecordsColumnCount) return;
  if (column == Column && descending == Down) return;
  Column = column;
  Down = descending;
  Reorder();
}

void RecordsWindowModel::SetOnlyMarked(bool only) {
  if (only == OnlyMarkedRows) return;
  OnlyMarkedRows = only;
  Reorder();
}

void RecordsWindowModel::Reorder() {
  Order = Records.ShownRows(Column, Down, OnlyMarkedRows);
  Positions.assign(Records.Size(), Order.size());
  for (std::size_t at = 0; at < Order.size(); ++at) Positions[Order[at]] = at;
  // The selection follows the rows it holds, in their new order; a hidden row leaves it.
  Select(std::vector<std::size_t>(SelectedRows), CurrentRow);
  ++RowsChanges;
}

std::optional<std::size_t> RecordsWindowModel::PositionOf(std::size_t row) const {
  if (row >= Positions.size() || Positions[row] == Order.size()) return std::nullopt;
  return Positions[row];
}

void RecordsWindowModel::Select(const std::vector<std::size_t>& rows, std::optional<std::size_t> current) {
  std::vector<std::size_t> places;
  places.reserve(rows.size());
  for (const std::size_t row : rows) {
    if (const std::optional<std::size_t> at = PositionOf(row)) places.push_back(*at);
  }
  std::sort(places.begin(), places.end());
  places.erase(std::unique(places.begin(), places.end()), places.end());
  SelectedRows.clear();
  SelectedRows.reserve(places.size());
  for (const std::size_t at : places) SelectedRows.push_back(Order[at]);
  CurrentRow = current && PositionOf(*current) ? current : std::nullopt;
}

std::vector<std::size_t> RecordsWindowModel::PlotRows() const {
  std::vector<std::size_t> rows;
  if (CurrentRow && std::binary_search(SelectedRows.begin(), SelectedRows.end(), *CurrentRow,
                                       [this](std::size_t a, std::size_t b) { return Positions[a] < Positions[b]; })) {
    rows.push_back(*CurrentRow);
  }
  for (const std::size_t row : SelectedRows) {
    if (rows.empty() || row != rows.front()) rows.push_back(row);
  }
  return rows;
}

RecordsPlot RecordsWindowModel::Plot() const {
  const ExtendedPrecisionScope precision;
  return PlotOfRows(Shown, Records.Listing(), PlotRows(),
                    PlotSettings{Settings.ApplyCorrection, Settings.RequestedDeadTimeNs, Settings.DeadTimeTextError,
                                 DecimalSeparator});
}

std::string RecordsWindowModel::SelectedText() const {
  if (SelectedRows.empty()) return {};
  const ExtendedPrecisionScope precision;
  return Records.TabSeparated(SelectedRows);
}

std::string RecordsWindowModel::CurrentReason() const {
  if (!CurrentRow || !Records.Marked(*CurrentRow)) return {};
  std::string reason = Records.ToolTip(*CurrentRow, ColRecord);
  std::replace(reason.begin(), reason.end(), '\n', ' ');
  return "Record " + std::to_string(Records.Listing().Records[*CurrentRow].Report.Number) + ": " + reason;
}

void RecordsWindowModel::SetThresholds(const RecordsThresholds& thresholds) {
  if (thresholds == Limits) return;
  Limits = thresholds;
  ++RowsChanges;
}

}  // namespace binx::app
