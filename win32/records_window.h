#pragma once

#include "count_plot.h"
#include "dpi_scale.h"
#include "window_font.h"
#include "window_procedure.h"

#include "app/opened_file.h"
#include "app/records_table.h"
#include "core/extended_float.h"

#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// frmRecords: the records of the file the main window describes, one row each, in a window of
// its own owned by the main window (in front of it, no task-bar entry); closing it or Escape
// only hides it. The table is a list view in virtual mode that asks binx::app::RecordsTable
// for each cell it draws, so that a file of many thousand records opens without a step per
// row; below it pltCounts plots the selected records. Every text and decision is the
// application layer's; this window only draws them and passes clicks on.
class TfrmRecords {
 public:
  // Separators of the user's locale: decimal for the dead times shown and read, group for the
  // count line. Made hidden.
  TfrmRecords(HWND owner, std::string decimalSeparator, std::string groupSeparator);
  ~TfrmRecords();
  TfrmRecords(const TfrmRecords&) = delete;
  TfrmRecords& operator=(const TfrmRecords&) = delete;

  [[nodiscard]] HWND Handle() const { return Window; }
  // lblShown, lblCount, chkOnlyMarked, lblStopped, lblEmpty, tblRecords or pltCounts;
  // std::out_of_range for another name.
  [[nodiscard]] HWND Control(std::string_view name) const;
  [[nodiscard]] TCountPlot& CountPlot() { return *Plot; }

  // The file the main window describes now, borrowed until the next call (nullptr for none),
  // and the last completed save's output since its open (UTF-8). Called after every completed
  // open and every save, which rewrites the image in place: a save keeps the record looked at
  // selected, another file starts with none selected.
  void ShowRecordsOf(const binx::app::OpenedFile* file, const std::optional<std::string>& savedPath);
  // The Output group's settings as they stand; the text is read with the decimal separator,
  // and one that does not read as a dead time leaves the plot the stored counts and why.
  void SetOutputSettings(bool applyCorrection, const std::string& deadTimeText);

  // Shows it, restored if minimised, in front and active; the first time beside the owner
  // within its monitor's work area.
  void ShowInFront();
  // Places the frame beside the owner within workArea (screen pixels), as the first showing
  // does with the owner's monitor.
  void PlaceBesideOwner(const RECT& workArea);

  // Dialog keys for the message loop: Tab, Escape and the keys of the check box. True when
  // the message has been handled.
  bool PreTranslate(MSG& message);

 private:
  template <typename Owner>
  friend LRESULT CALLBACK binx::win32::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  // The list view's questions and news; what it fills in goes into header's structure.
  LRESULT Notified(NMHDR& header);
  void ApplyDpi(UINT dpi);
  void LayOut();
  void SizeColumns();
  void FillLastColumn();
  void ShowRows(const std::vector<std::size_t>& keepSelected, std::optional<std::size_t> keepFocused);
  void ShowSortArrows();
  void ShowEmptyState();
  void SortBy(int column);
  void SetLabel(HWND label, const std::string& text);
  void CopySelectedRows();
  void ShowContextMenu(LPARAM at);
  void PlotSelection();
  void PlotWhenIdle();
  [[nodiscard]] std::vector<std::size_t> SelectedRows() const;
  [[nodiscard]] std::optional<std::size_t> FocusedRow() const;

  HWND Window = nullptr;
  HWND Shown = nullptr;
  HWND Count = nullptr;
  HWND OnlyMarked = nullptr;
  HWND Stopped = nullptr;
  HWND Empty = nullptr;
  HWND Table = nullptr;
  std::unique_ptr<TCountPlot> Plot;
  binx::win32::WindowFont Font;
  UINT Dpi = binx::win32::kDesignDpi;
  bool Placed = false;
  bool PlotPending = false;

  std::string DecimalSeparator;
  std::string GroupSeparator;
  const binx::app::OpenedFile* File = nullptr;
  std::filesystem::path ShownPath;  // File's path when it was last shown
  binx::app::RecordsTable Records;
  std::vector<std::size_t> Rows;  // the listing's rows in the order shown
  int SortColumn = binx::app::ColRecord;
  bool Descending = false;
  bool ApplyCorrection = false;
  std::optional<binx::Extended> RequestedDeadTimeNs = 0.0L;
  std::string DeadTimeTextError;
  std::array<int, binx::app::RecordsColumnCount> TitleWidths{};  // each title beside the sort arrow
  std::wstring TipText;  // the last cell tooltip, which the list view reads after the notification
};
