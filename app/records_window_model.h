#pragma once

#include "main_window_model.h"
#include "opened_file.h"
#include "plot_export.h"
#include "record_counts.h"
#include "record_impact.h"
#include "records_plot.h"
#include "records_table.h"
#include "records_view_content.h"
#include "rewrite_report.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the records window shows and does, without a toolkit: the file it describes and how,
// the table's order and filter, the selection and the rows plotted. Each front end draws it
// and passes clicks on; decisions are made here once for both.
namespace binx::app {

class RecordsWindowModel {
 public:
  // Separators of the user's locale: decimal for the dead times shown, group for the count line.
  RecordsWindowModel(std::string decimalSeparator, std::string groupSeparator);

  // What the main window model describes now: its file, whether as opened or as saved, and its
  // Output settings. A file of the same open as the one shown is that file rewritten by a
  // save: the selected records and the current one stay selected; another file starts with
  // none. The file is borrowed until the next call.
  void Follow(const MainWindowModel& main);
  // The same, from its parts: openRevision is MainWindowModel::OpenRevision() of the file.
  void ShowFile(const OpenedFile* file, std::uint64_t openRevision, const std::optional<std::string>& savedPath);
  void SetOutput(const OutputSettings& settings);
  [[nodiscard]] const OutputSettings& Output() const { return Settings; }

  [[nodiscard]] const OpenedFile* File() const { return Shown; }
  [[nodiscard]] const RecordsTable& Table() const { return Records; }
  [[nodiscard]] const RecordListing& Listing() const { return Records.Listing(); }

  // The caption, the line above the table, the count line, why the listing stopped early and
  // what the table says in place of rows; each empty when there is nothing to say.
  [[nodiscard]] const std::string& Title() const { return TitleText; }
  [[nodiscard]] const std::string& ShownLine() const { return ShownText; }
  [[nodiscard]] const std::string& CountLine() const { return CountText; }
  [[nodiscard]] const std::string& StopLine() const { return StopReason; }
  [[nodiscard]] std::string EmptyLine() const;
  // The plot's legend for the counts as the next save writes them.
  [[nodiscard]] std::string SavedLegendText() const;

  // A click on a column's title: by that column ascending, a second click descending.
  void SortBy(int column);
  void SetSort(int column, bool descending);
  [[nodiscard]] int SortColumn() const { return Column; }
  [[nodiscard]] bool Descending() const { return Down; }
  // The filter: only the marked rows. Selected rows it hides are no longer selected.
  void SetOnlyMarked(bool only);
  [[nodiscard]] bool OnlyMarked() const { return OnlyMarkedRows; }
  // The listing's rows (file order from 0) in the order the table shows them.
  [[nodiscard]] const std::vector<std::size_t>& ShownRows() const { return Order; }
  // Where a listing row stands in ShownRows, nothing when it is not shown.
  [[nodiscard]] std::optional<std::size_t> PositionOf(std::size_t row) const;

  // The selection as the user left it: listing rows, in any order, and the current row (which
  // need not be selected). Rows not shown are dropped.
  void Select(const std::vector<std::size_t>& rows, std::optional<std::size_t> current);
  // The selected rows in the order shown, and the current one.
  [[nodiscard]] const std::vector<std::size_t>& Selected() const { return SelectedRows; }
  [[nodiscard]] std::optional<std::size_t> Current() const { return CurrentRow; }
  // The rows the plot shows: the current row first when it is selected, then the other
  // selected rows in the order shown; with the current row not selected, the selected rows
  // alone. None selected, none plotted.
  [[nodiscard]] std::vector<std::size_t> PlotRows() const;
  // The plot of PlotRows with the Output settings.
  [[nodiscard]] RecordsPlot Plot() const;
  // "Compare with:", a second dead time in nanoseconds as the user types it, with the decimal
  // separator; blanks for none. Returns why it does not read as a dead time (the plot then
  // compares none), empty when it does or is blank.
  [[nodiscard]] std::string SetCompareText(std::string_view text);
  [[nodiscard]] const std::optional<Extended>& CompareDeadTimeNs() const { return Compared; }
  // "Save channels…": every selected record with counts, in the order shown, as one long
  // table (ChannelsCsv) with the Output settings as they stand, and the file name proposed for
  // it; nothing to save when no selected record has counts (the ROI, XRF and other records
  // that are not corrected are left out).
  [[nodiscard]] std::optional<std::string> SelectedChannelsCsv(const CsvLayout& layout) const;
  [[nodiscard]] std::string SelectedChannelsFileName() const;
  // "Save report…": the lab notebook's record of the main window model's last save since its
  // open (MainWindowModel::LastSaveReport, as Follow last saw it), as RewriteReportText with
  // the decimal separator and each line ended by lineEnd; nothing before such a save, or for a
  // file shown by ShowFile alone.
  [[nodiscard]] bool CanSaveReport() const { return Report != nullptr; }
  [[nodiscard]] std::optional<std::string> SaveReportText(std::string_view lineEnd) const;
  // Beside the saved file, named for it: "DIR/NAME_DTmod_report.txt" for "DIR/NAME_DTmod.binx"
  // (UTF-8); empty before a save.
  [[nodiscard]] std::string SaveReportPath() const;
  // Why the current row is marked, for a line below the table that says it without a
  // tooltip: "Record 3: REASON" (its sentences on one line); empty for an unmarked row or none.
  [[nodiscard]] std::string CurrentReason() const;
  // The selected rows as tab-separated lines, in the order shown; empty when none is selected.
  [[nodiscard]] std::string SelectedText() const;

  // Where the marks by a save's figures start: a load of 0.5 (the plot's marks) and a change
  // of 1 % at first. The texts as the user types them, with the decimal separator; each
  // returns why it does not read as a number from 0 up (the thresholds then stay as they
  // were), empty when it does.
  [[nodiscard]] std::string SetLoadThresholdText(std::string_view text);
  [[nodiscard]] std::string SetChangeThresholdText(std::string_view text);
  void SetThresholds(const MarkThresholds& thresholds);
  [[nodiscard]] const MarkThresholds& Thresholds() const { return Limits; }
  // The threshold as its input first shows it: "0.5", "1" with the decimal separator.
  [[nodiscard]] std::string ThresholdText(double value) const;

  // What a save with the Output settings would change, record by record, is worked out once
  // per file and setting in steps, off the paint path: a window calls WorkOnImpact while
  // ImpactPending, from its idle time, each call taking about budget (at least one step).
  // True when the figures are complete with this call: the rows, their marks and the lines
  // above them have changed.
  [[nodiscard]] bool ImpactPending() const { return Pending; }
  bool WorkOnImpact(std::chrono::nanoseconds budget);
  // The file's figures once complete; nothing while they are worked out or without a file.
  [[nodiscard]] const std::optional<FileImpact>& Impact() const { return Whole; }
  // The line above the table: the one line that answers what the dead time changes, or how
  // far the work on it has come; empty without a file.
  [[nodiscard]] std::string ImpactLineText() const;
  // The filter's caption: it keeps the rows marked by the save's figures as well.
  [[nodiscard]] const char* FilterCaption() const { return kMarkedImpactFilterText; }

  // Counts every change of the rows shown, their order or their cells' texts, so that a window
  // knows when to draw the table again.
  [[nodiscard]] std::uint64_t RowsRevision() const { return RowsChanges; }

 private:
  void Reorder();
  void RestartImpact();
  [[nodiscard]] std::vector<std::size_t> SelectedWithCounts() const;
  [[nodiscard]] ExportSource SourceOfExport() const;
  void ShowCounts();

  std::string DecimalSeparator;
  std::string GroupSeparator;
  const OpenedFile* Shown = nullptr;
  const RewriteReport* Report = nullptr;  // borrowed from the main window model, as Shown
  std::uint64_t ShownOpen = 0;
  OutputSettings Settings;
  MarkThresholds Limits;
  std::optional<Extended> Compared;
  RecordsTable Records;
  std::string TitleText;
  std::string ShownText;
  std::string CountText;
  std::string StopReason;
  int Column = ColRecord;
  bool Down = false;
  bool OnlyMarkedRows = false;
  std::vector<std::size_t> Order;
  std::vector<std::size_t> Positions;  // per listing row, its place in Order; Order.size() when not shown
  std::vector<std::size_t> SelectedRows;
  std::optional<std::size_t> CurrentRow;
  std::uint64_t RowsChanges = 0;
  // The figures as they are worked out, and the complete ones.
  bool Pending = false;
  FileImpact Partial;
  std::size_t NextRecord = 0;
  std::optional<FileImpact> Whole;
};

}  // namespace binx::app
