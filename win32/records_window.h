#pragma once

#include "count_plot.h"
#include "dpi_scale.h"
#include "window_font.h"
#include "window_procedure.h"

#include "app/main_window_model.h"
#include "app/opened_file.h"
#include "app/records_table.h"
#include "app/records_window_model.h"

#include <windows.h>
#include <commctrl.h>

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
  // lblShown, lblCount, lblImpact, chkOnlyMarked, edtLoadThreshold, edtChangeThreshold,
  // btnSaveChannels, chkCommentLines, btnSaveReport, edtCompare, lblStopped, lblEmpty, tblRecords,
  // lblReason or pltCounts;
  // std::out_of_range for another name.
  [[nodiscard]] HWND Control(std::string_view name) const;
  [[nodiscard]] TCountPlot& CountPlot() { return *Plot; }

  // What the main window model describes now: called after every completed open and every
  // save, which rewrites the image in place (a save keeps the records looked at selected,
  // another open starts with none), and after every change of the Output settings.
  void Follow(const binx::app::MainWindowModel& main);
  // The same from its parts: file borrowed until the next call (nullptr for none), the open
  // revision it comes from and the last completed save's output since that open (UTF-8).
  void ShowRecordsOf(const binx::app::OpenedFile* file, std::uint64_t openRevision,
                     const std::optional<std::string>& savedPath);
  // A file shown as the first of an open of its own, nothing selected (for a caller without a
  // main window model).
  void ShowRecordsOf(const binx::app::OpenedFile* file, const std::optional<std::string>& savedPath);
  void SetOutput(const binx::app::OutputSettings& settings);
  [[nodiscard]] const binx::app::RecordsWindowModel& WindowModel() const { return App; }
  // Who "Save report…", "Save channels…" and the plot's exports ask for a path and tell of a
  // failure; the system's dialogs unless told otherwise. prompts must outlive the window.
  void SetPrompts(binx::win32::PlotPrompts& prompts);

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
  // The model's texts, rows and selection onto the controls.
  void ShowTexts();
  // keepScroll: the rows stay where the user scrolled them (the figures have come in); otherwise
  // the current row, or the first, is brought into view.
  void ShowRows(bool keepScroll = false);
  void ShowSelection(bool keepScroll = false);
  // The list view's selection into the model.
  void TakeSelection();
  void ShowSortArrows();
  void SortBy(int column);
  void SelectAll();
  // A step of the save's figures, on a timer that comes after input and paint.
  void WorkOnImpact();
  void ThresholdTyped(HWND edit);
  void CompareTyped();
  void FitRewriteColumn();
  void SetLabel(HWND label, const std::string& text);
  void CopySelectedRows();
  void ShowSaveButtons();
  // "Save report…" (the last save's report) and "Save channels…" (every selected record's
  // channels, comment lines as chkCommentLines says): the save dialog, then the text stored
  // atomically with CR LF line ends; a failure in the prompts' error box.
  void SaveClicked(binx::win32::PlotPrompts::Export kind);
  void ShowContextMenu(LPARAM at);
  void PlotIfChanged();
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
  HWND Reason = nullptr;
  HWND Impact = nullptr;
  HWND LoadLabel = nullptr;
  HWND LoadEdit = nullptr;
  HWND ChangeLabel = nullptr;
  HWND ChangeEdit = nullptr;
  HWND SaveChannels = nullptr;
  HWND CommentLines = nullptr;
  HWND SaveReport = nullptr;
  binx::win32::PlotPrompts* Prompts = nullptr;
  HWND CompareLabel = nullptr;
  HWND CompareEdit = nullptr;
  HWND CompareUnit = nullptr;
  HIMAGELIST Signs = nullptr;  // the warning sign of a marked row
  std::unique_ptr<TCountPlot> Plot;
  binx::win32::WindowFont Font;
  UINT Dpi = binx::win32::kDesignDpi;
  bool Placed = false;
  bool PlotPending = false;

  binx::app::RecordsWindowModel App;
  std::uint64_t OwnOpens = 0;            // ShowRecordsOf without a revision: counted down from the top
  bool ShowingSelection = false;         // the list view's selection is being set from the model
  std::vector<std::size_t> PlottedRows;  // the rows of the plot as it stands
  bool PlotStale = true;                 // the file or the settings have changed since
  std::array<int, binx::app::RecordsColumnCount> TitleWidths{};  // each title beside the sort arrow
  std::wstring TipText;  // the last cell tooltip, which the list view reads after the notification
};
