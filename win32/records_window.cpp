#include "records_window.h"

#include "readable_grey.h"

#include "app/dead_time_text.h"
#include "app/error_text.h"
#include "app/failure.h"
#include "app/atomic_save.h"
#include "app/path_text.h"
#include "app/plot_export.h"
#include "app/record_counts.h"
#include "app/records_plot.h"
#include "app/records_view_content.h"
#include "app/records_window_place.h"
#include "app/windows_text.h"
#include "core/binx_error.h"

#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <utility>

namespace {

using binx::win32::Scaled;

constexpr wchar_t kClassName[] = L"TfrmRecords";
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_CONTROLPARENT;
// Above WM_USER, which IsDialogMessageW uses for its own questions.
constexpr UINT kPlotPending = WM_APP + 1;
// Clear of IDOK and IDCANCEL, which IsDialogMessageW sends for Return and Escape.
enum ControlIds : int {
  kShownId = 100, kCountId, kOnlyMarkedId, kStoppedId, kEmptyId, kTableId, kPlotId, kReasonId, kImpactId,
  kLoadLabelId, kLoadId, kChangeLabelId, kChangeId, kSaveChannelsId, kCommentLinesId, kSaveReportId,
  kCompareLabelId, kCompareId, kCompareUnitId
};
// The save's figures are worked out in steps on this timer, which comes after input and paint.
constexpr UINT_PTR kImpactTimer = 1;
constexpr UINT kFirstImpactStepMs = 100;
constexpr UINT_PTR kCopyCommand = 1;
// The marked rows: amber behind black text.
constexpr COLORREF kMarkedBackground = RGB(0xFF, 0xE0, 0x8A);
constexpr COLORREF kMarkedText = RGB(0x00, 0x00, 0x00);
// Room for the sort arrow beside a column's title.
constexpr int kSortArrowRoom = 40;

HWND MakeChild(HWND parent, DWORD exStyle, const wchar_t* className, const wchar_t* text, DWORD style, int id) {
  const HWND control =
      CreateWindowExW(exStyle, className, text, WS_CHILD | WS_CLIPSIBLINGS | style, 0, 0, 0, 0, parent,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  if (control == nullptr) throw std::runtime_error("the records window's controls could not be made");
  return control;
}

int TextWidth(HWND control, HFONT font, const std::wstring& text) {
  HDC dc = GetDC(control);
  const HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return size.cx;
}

int LineHeight(HWND control, HFONT font) {
  HDC dc = GetDC(control);
  const HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return metrics.tmHeight;
}

// Windows' text convention on the clipboard: lines end with CR LF.
std::wstring WithCrLf(const std::string& text) {
  std::string crlf;
  crlf.reserve(text.size() + text.size() / 16);
  for (const char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return binx::app::WideFromUtf8(crlf);
}

void PutOnClipboard(HWND owner, const std::wstring& text) {
  if (OpenClipboard(owner) == 0) return;
  EmptyClipboard();
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
    if (void* at = GlobalLock(memory)) {
      std::memcpy(at, text.c_str(), bytes);
      GlobalUnlock(memory);
      // The clipboard owns the memory once it takes it.
      if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) GlobalFree(memory);
    } else {
      GlobalFree(memory);
    }
  }
  CloseClipboard();
}

}  // namespace

TfrmRecords::TfrmRecords(HWND owner, std::string decimalSeparator, std::string groupSeparator)
    : Prompts(&binx::win32::SystemPlotPrompts()), App(std::move(decimalSeparator), std::move(groupSeparator)) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  // Once for the program: a second window of the class finds it registered.
  static const bool registered = [instance] {
    binx::win32::RegisterFormClass(instance, kClassName, &binx::win32::WindowProcedure<TfrmRecords>, 0,
                                   "the records window's class could not be registered");
    return true;
  }();
  (void)registered;
  // Owned, not a child: in front of the main window and without a task-bar entry of its own.
  Window = CreateWindowExW(kExStyle, kClassName, binx::app::WideFromUtf8(binx::app::RecordsTitle(std::nullopt)).c_str(),
                           kStyle, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, owner, nullptr, instance, this);
  if (Window == nullptr) throw std::runtime_error("the records window could not be made");

  // The path in the line above the table may be longer than a line; SS_EDITCONTROL breaks it.
  Shown = MakeChild(Window, 0, WC_STATICW, L"", WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, kShownId);
  Count = MakeChild(Window, 0, WC_STATICW, L"", SS_LEFT | SS_NOPREFIX, kCountId);
  // Always in its place, as the count line is: the table below does not move when it fills.
  Impact = MakeChild(Window, 0, WC_STATICW, L"", WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, kImpactId);
  OnlyMarked = MakeChild(Window, 0, WC_BUTTONW, L"Only &marked records", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX,
                         kOnlyMarkedId);
  // Beside the filter, in its line's order for Tab, with the Linux window's letters.
  SaveChannels = MakeChild(Window, 0, WC_BUTTONW, L"&Save channels\u2026", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                           kSaveChannelsId);
  // Without them a spreadsheet opens the file as a table at once.
  CommentLines = MakeChild(Window, 0, WC_BUTTONW, L"with comment l&ines", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX,
                           kCommentLinesId);
  SendMessageW(CommentLines, BM_SETCHECK, BST_CHECKED, 0);
  SaveReport = MakeChild(Window, 0, WC_BUTTONW, L"Save repor&t\u2026", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                         kSaveReportId);
  // Each label just before the edit it names, so that assistive technology names the edit.
  LoadLabel = MakeChild(Window, 0, WC_STATICW, L"Mark a loa&d from", WS_VISIBLE | SS_LEFT, kLoadLabelId);
  LoadEdit = MakeChild(Window, WS_EX_CLIENTEDGE, WC_EDITW,
                       binx::app::WideFromUtf8(App.ThresholdText(App.Thresholds().Load)).c_str(),
                       WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, kLoadId);
  ChangeLabel = MakeChild(Window, 0, WC_STATICW, L"or a c&hange from (%)", WS_VISIBLE | SS_LEFT, kChangeLabelId);
  ChangeEdit = MakeChild(Window, WS_EX_CLIENTEDGE, WC_EDITW,
                         binx::app::WideFromUtf8(App.ThresholdText(App.Thresholds().ChangePercent)).c_str(),
                         WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, kChangeId);
  CompareLabel = MakeChild(Window, 0, WC_STATICW, L"Compare &with:", WS_VISIBLE | SS_LEFT, kCompareLabelId);
  CompareEdit = MakeChild(Window, WS_EX_CLIENTEDGE, WC_EDITW, L"", WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, kCompareId);
  CompareUnit = MakeChild(Window, 0, WC_STATICW, L"ns", WS_VISIBLE | SS_LEFT | SS_NOPREFIX, kCompareUnitId);
  Stopped = MakeChild(Window, 0, WC_STATICW, L"", SS_LEFT | SS_NOPREFIX, kStoppedId);
  Empty = MakeChild(Window, 0, WC_STATICW, L"", SS_LEFT | SS_NOPREFIX, kEmptyId);
  // Virtual mode: the list view holds only the number of rows and asks for what it draws.
  Table = MakeChild(Window, WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"Records",
                    WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS, kTableId);
  ListView_SetExtendedListViewStyle(Table, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_INFOTIP);
  // The first column of a list view keeps to the left unless it was once another's: a column
  // put first and then taken away lets the record number sit at the right like every number.
  LVCOLUMNW placeholder{};
  placeholder.mask = LVCF_WIDTH;
  SendMessageW(Table, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&placeholder));
  for (int column = 0; column < binx::app::RecordsColumnCount; ++column) {
    std::wstring title = binx::app::WideFromUtf8(binx::app::RecordsColumnTitle(column));
    LVCOLUMNW entry{};
    entry.mask = LVCF_FMT | LVCF_TEXT | LVCF_SUBITEM;
    entry.fmt = binx::app::LeftAligned(column) ? LVCFMT_LEFT : LVCFMT_RIGHT;
    entry.pszText = title.data();
    entry.iSubItem = column;
    SendMessageW(Table, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column + 1), reinterpret_cast<LPARAM>(&entry));
  }
  SendMessageW(Table, LVM_DELETECOLUMN, 0, 0);
  // Why the focused row is marked, beside the thresholds: nothing depends on a tooltip, which
  // Wine does not show for rows.
  Reason = MakeChild(Window, 0, WC_STATICW, L"", SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS, kReasonId);
  Plot = std::make_unique<TCountPlot>(Window, kPlotId);

  ApplyDpi(binx::win32::WindowDpi(Window));
  ShowRecordsOf(nullptr, 0, std::nullopt);
}

TfrmRecords::~TfrmRecords() {
  Plot.reset();
  if (Signs != nullptr) ImageList_Destroy(Signs);
  if (Window != nullptr) {
    SetWindowLongPtrW(Window, GWLP_USERDATA, 0);
    DestroyWindow(Window);
  }
}

HWND TfrmRecords::Control(std::string_view name) const {
  if (name == "lblShown") return Shown;
  if (name == "lblCount") return Count;
  if (name == "chkOnlyMarked") return OnlyMarked;
  if (name == "lblStopped") return Stopped;
  if (name == "lblEmpty") return Empty;
  if (name == "tblRecords") return Table;
  if (name == "lblReason") return Reason;
  if (name == "lblImpact") return Impact;
  if (name == "edtLoadThreshold") return LoadEdit;
  if (name == "edtChangeThreshold") return ChangeEdit;
  if (name == "btnSaveChannels") return SaveChannels;
  if (name == "chkCommentLines") return CommentLines;
  if (name == "btnSaveReport") return SaveReport;
  if (name == "edtCompare") return CompareEdit;
  if (name == "pltCounts") return Plot->Handle();
  throw std::out_of_range("no control of that name");
}

void TfrmRecords::Follow(const binx::app::MainWindowModel& main) {
  TakeSelection();
  App.Follow(main);
  PlotStale = true;
  ShowRows();
}

void TfrmRecords::ShowRecordsOf(const binx::app::OpenedFile* file, std::uint64_t openRevision,
                                const std::optional<std::string>& savedPath) {
  TakeSelection();
  App.ShowFile(file, openRevision, savedPath);
  PlotStale = true;
  ShowRows();
}

void TfrmRecords::ShowRecordsOf(const binx::app::OpenedFile* file, const std::optional<std::string>& savedPath) {
  // Revisions no main window model reaches.
  ShowRecordsOf(file, ~std::uint64_t{0} - OwnOpens++, savedPath);
}

void TfrmRecords::SetOutput(const binx::app::OutputSettings& settings) {
  const std::uint64_t revision = App.RowsRevision();
  App.SetOutput(settings);
  if (App.RowsRevision() == revision) return;
  // The rewrite column says what a save with these settings would do, and the marks of the
  // old figures are gone.
  TakeSelection();
  PlotStale = true;
  ShowRows();
}

void TfrmRecords::ShowInFront() {
  if (!Placed) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    const HWND owner = GetWindow(Window, GW_OWNER);
    GetMonitorInfoW(MonitorFromWindow(owner != nullptr ? owner : Window, MONITOR_DEFAULTTONEAREST), &monitor);
    PlaceBesideOwner(monitor.rcWork);
  }
  if (IsIconic(Window)) ShowWindow(Window, SW_RESTORE);
  ShowWindow(Window, SW_SHOW);
  SetWindowPos(Window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(Window);
}

void TfrmRecords::PlaceBesideOwner(const RECT& workArea) {
  Placed = true;
  const HWND owner = GetWindow(Window, GW_OWNER);
  RECT ownerFrame{};
  if (owner == nullptr || GetWindowRect(owner, &ownerFrame) == 0) return;
  // The placement works in device-independent pixels, so the size asked for and the room a
  // usable window needs grow with the window's density; measured from the work area's corner,
  // which then maps back exactly.
  const UINT dpi = binx::win32::WindowDpi(Window);
  const auto independent = [&](const RECT& r) {
    const auto dip = [dpi](LONG pixels) { return MulDiv(pixels, binx::win32::kDesignDpi, static_cast<int>(dpi)); };
    const int left = dip(r.left - workArea.left);
    const int top = dip(r.top - workArea.top);
    return binx::app::ScreenRect{left, top, dip(r.right - workArea.left) - left, dip(r.bottom - workArea.top) - top};
  };
  // Where the owner's controls are, so that a window that cannot go beside the owner leaves
  // them free where it can: in front of its owner, it would hide them until moved away.
  RECT controls{};
  EnumChildWindows(
      owner,
      [](HWND child, LPARAM into) {
        RECT place{};
        if (IsWindowVisible(child) && GetWindowRect(child, &place)) {
          RECT& box = *reinterpret_cast<RECT*>(into);
          if (IsRectEmpty(&box)) {
            box = place;
          } else {
            UnionRect(&box, &box, &place);
          }
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&controls));
  const std::optional<binx::app::ScreenRect> ownerControls =
      IsRectEmpty(&controls) ? std::nullopt : std::optional(independent(controls));
  const binx::app::ScreenRect placed =
      binx::app::FirstRecordsFrame(independent(workArea), independent(ownerFrame), binx::app::kRecordsPreferredWidth,
                                   binx::app::kRecordsPreferredHeight, 1.0, ownerControls);
  // Back in screen pixels, kept within the work area where rounding would put a pixel outside.
  const LONG left = workArea.left + Scaled(placed.X, dpi);
  const LONG top = workArea.top + Scaled(placed.Y, dpi);
  const LONG right = std::min(workArea.right, left + Scaled(placed.Width, dpi));
  const LONG bottom = std::min(workArea.bottom, top + Scaled(placed.Height, dpi));
  SetWindowPos(Window, nullptr, left, top, right - left, bottom - top, SWP_NOZORDER | SWP_NOACTIVATE);
}

bool TfrmRecords::PreTranslate(MSG& message) { return Window != nullptr && IsDialogMessageW(Window, &message); }

LRESULT TfrmRecords::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      ShowWindow(Window, SW_HIDE);
      return 0;
    case WM_COMMAND:
      // Escape, as IsDialogMessageW passes it on.
      if (LOWORD(wParam) == IDCANCEL && lParam == 0) {
        ShowWindow(Window, SW_HIDE);
      } else if (reinterpret_cast<HWND>(lParam) == OnlyMarked && HIWORD(wParam) == BN_CLICKED) {
        TakeSelection();
        App.SetOnlyMarked(SendMessageW(OnlyMarked, BM_GETCHECK, 0, 0) == BST_CHECKED);
        ShowRows();
      } else if (reinterpret_cast<HWND>(lParam) == SaveChannels && HIWORD(wParam) == BN_CLICKED) {
        SaveClicked(binx::win32::PlotPrompts::Export::Csv);
      } else if (reinterpret_cast<HWND>(lParam) == SaveReport && HIWORD(wParam) == BN_CLICKED) {
        SaveClicked(binx::win32::PlotPrompts::Export::Text);
      } else if (HIWORD(wParam) == EN_CHANGE && (reinterpret_cast<HWND>(lParam) == LoadEdit ||
                                                 reinterpret_cast<HWND>(lParam) == ChangeEdit)) {
        ThresholdTyped(reinterpret_cast<HWND>(lParam));
      } else if (HIWORD(wParam) == EN_CHANGE && reinterpret_cast<HWND>(lParam) == CompareEdit) {
        CompareTyped();
      }
      return 0;
    case WM_NOTIFY:
      return Notified(*reinterpret_cast<NMHDR*>(lParam));
    case WM_ACTIVATE:
      // The keyboard starts in the table, where Ctrl+C and the arrows act.
      if (LOWORD(wParam) != WA_INACTIVE) {
        const HWND focus = GetFocus();
        if (focus == nullptr || !IsChild(Window, focus)) SetFocus(Table);
      }
      return 0;
    case WM_CONTEXTMENU:
      if (reinterpret_cast<HWND>(wParam) == Table) {
        ShowContextMenu(lParam);
        return 0;
      }
      return DefWindowProcW(Window, message, wParam, lParam);
    case WM_TIMER:
      if (wParam == kImpactTimer) {
        WorkOnImpact();
        return 0;
      }
      return DefWindowProcW(Window, message, wParam, lParam);
    case kPlotPending:
      PlotPending = false;
      TakeSelection();
      PlotIfChanged();
      return 0;
    case WM_SIZE:
      LayOut();
      return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      return binx::win32::FaceColours(wParam);
    case WM_DPICHANGED:
      ApplyDpi(HIWORD(wParam));
      binx::win32::MoveToSuggestedRect(Window, lParam);
      return 0;
    case WM_NCDESTROY:
      // Destroyed with its owner, the main window.
      SetWindowLongPtrW(Window, GWLP_USERDATA, 0);
      Window = nullptr;
      return 0;
    default:
      return DefWindowProcW(Window, message, wParam, lParam);
  }
}

LRESULT TfrmRecords::Notified(NMHDR& header) {
  if (header.hwndFrom != Table) return 0;
  // The rewrite column tries a record's save, in the program's 64-bit precision.
  const binx::ExtendedPrecisionScope precision;
  switch (header.code) {
    case LVN_GETDISPINFOW: {
      LVITEMW& item = reinterpret_cast<NMLVDISPINFOW&>(header).item;
      const std::vector<std::size_t>& rows = App.ShownRows();
      const bool shown = item.iItem >= 0 && static_cast<std::size_t>(item.iItem) < rows.size();
      const std::size_t row = shown ? rows[static_cast<std::size_t>(item.iItem)] : 0;
      // A marked row carries the warning sign in its first column, as well as its colour.
      if ((item.mask & LVIF_IMAGE) != 0) {
        item.iImage = shown && item.iSubItem == binx::app::ColRecord && App.Table().Marked(row) ? 0 : I_IMAGENONE;
      }
      if ((item.mask & LVIF_TEXT) == 0 || item.cchTextMax <= 0) return 0;
      if (!shown) {
        item.pszText[0] = L'\0';
        return 0;
      }
      const std::wstring text = binx::app::WideFromUtf8(App.Table().Text(row, item.iSubItem));
      lstrcpynW(item.pszText, text.c_str(), item.cchTextMax);
      return 0;
    }
    case NM_CUSTOMDRAW: {
      auto& draw = reinterpret_cast<NMLVCUSTOMDRAW&>(header);
      const std::vector<std::size_t>& rows = App.ShownRows();
      if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
      if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT && draw.nmcd.dwItemSpec < rows.size() &&
          App.Table().Marked(rows[draw.nmcd.dwItemSpec])) {
        draw.clrText = kMarkedText;
        draw.clrTextBk = kMarkedBackground;
        return CDRF_NEWFONT;
      }
      return CDRF_DODEFAULT;
    }
    case LVN_GETINFOTIPW: {
      auto& tip = reinterpret_cast<NMLVGETINFOTIPW&>(header);
      const std::vector<std::size_t>& rows = App.ShownRows();
      if (tip.iItem < 0 || static_cast<std::size_t>(tip.iItem) >= rows.size() || tip.cchTextMax <= 0) return 0;
      // The notification names the row; the cell is the one under the pointer.
      int column = tip.iSubItem;
      LVHITTESTINFO hit{};
      GetCursorPos(&hit.pt);
      ScreenToClient(Table, &hit.pt);
      if (SendMessageW(Table, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)) == tip.iItem) column = hit.iSubItem;
      TipText = binx::app::WideFromUtf8(App.Table().ToolTip(rows[static_cast<std::size_t>(tip.iItem)], column));
      if (!TipText.empty()) lstrcpynW(tip.pszText, TipText.c_str(), tip.cchTextMax);
      return 0;
    }
    case LVN_COLUMNCLICK:
      SortBy(reinterpret_cast<const NMLISTVIEW&>(header).iSubItem);
      return 0;
    case LVN_ITEMCHANGED: {
      const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
      if ((change.uChanged & LVIF_STATE) != 0 && ((change.uOldState ^ change.uNewState) & (LVIS_SELECTED | LVIS_FOCUSED)) != 0) {
        PlotWhenIdle();
      }
      return 0;
    }
    case LVN_ODSTATECHANGED:
      PlotWhenIdle();
      return 0;
    case LVN_KEYDOWN: {
      const WORD key = reinterpret_cast<const NMLVKEYDOWN&>(header).wVKey;
      if (key == 'C' && GetKeyState(VK_CONTROL) < 0) CopySelectedRows();
      if (key == 'A' && GetKeyState(VK_CONTROL) < 0) SelectAll();
      if (key == VK_ESCAPE) ShowWindow(Window, SW_HIDE);
      return 0;
    }
    default:
      return 0;
  }
}

void TfrmRecords::ApplyDpi(UINT dpi) {
  Dpi = dpi;
  Font = binx::win32::WindowFont(dpi);
  // The plot keeps the fonts it makes for itself.
  for (const HWND control : {Shown, Count, Impact, OnlyMarked, LoadLabel, LoadEdit, ChangeLabel, ChangeEdit, SaveChannels,
                             CommentLines, SaveReport, CompareLabel, CompareEdit, CompareUnit, Stopped, Empty, Table,
                             Reason}) {
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(Font.Handle()), TRUE);
  }
  // The sign at the size of a small icon at this density.
  if (Signs != nullptr) ImageList_Destroy(Signs);
  const int side = Scaled(16, dpi);
  Signs = ImageList_Create(side, side, ILC_COLOR32 | ILC_MASK, 1, 0);
  if (Signs != nullptr) {
    if (HICON sign = static_cast<HICON>(LoadImageW(nullptr, IDI_WARNING, IMAGE_ICON, side, side, LR_SHARED))) {
      ImageList_AddIcon(Signs, sign);
    }
    // The list view does not own the list: it is destroyed with the window.
    ListView_SetImageList(Table, Signs, LVSIL_SMALL);
  }
  SizeColumns();
  LayOut();
}

void TfrmRecords::SizeColumns() {
  // Widths of the digit 0 in the table's font, and never narrower than the title beside its
  // sort arrow; the last column takes the rest.
  const int digit = TextWidth(Table, Font.Handle(), L"0");
  for (int column = 0; column < binx::app::RecordsColumnCount; ++column) {
    const int title = TextWidth(Table, Font.Handle(), binx::app::WideFromUtf8(binx::app::RecordsColumnTitle(column)));
    TitleWidths[static_cast<std::size_t>(column)] = title + Scaled(kSortArrowRoom, Dpi);
    const int digits = binx::app::ColumnWidthInDigits(column);
    if (digits == 0) continue;
    SendMessageW(Table, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column),
                 std::max(digits * digit, TitleWidths[static_cast<std::size_t>(column)]));
  }
  FillLastColumn();
}

void TfrmRecords::FillLastColumn() {
  RECT client{};
  GetClientRect(Table, &client);
  int rest = client.right;
  for (int column = 0; column + 1 < binx::app::RecordsColumnCount; ++column) {
    rest -= static_cast<int>(SendMessageW(Table, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0));
  }
  constexpr int last = binx::app::RecordsColumnCount - 1;
  SendMessageW(Table, LVM_SETCOLUMNWIDTH, last, std::max(rest, TitleWidths[last]));
}

void TfrmRecords::LayOut() {
  if (Window == nullptr || Plot == nullptr) return;
  RECT client{};
  GetClientRect(Window, &client);
  const int margin = Scaled(8, Dpi);
  const int gap = Scaled(4, Dpi);
  const int line = LineHeight(Shown, Font.Handle());
  const int width = std::max(0, static_cast<int>(client.right) - 2 * margin);
  int y = margin;
  const auto place = [&](HWND control, int height) {
    if ((GetWindowLongPtrW(control, GWL_STYLE) & WS_VISIBLE) == 0) return;
    MoveWindow(control, margin, y, width, height, TRUE);
    y += height + gap;
  };
  place(Shown, 2 * line);
  // The count line keeps its room while it is empty: the table would otherwise move at the
  // first open, and resizing a list view of many rows is not free.
  MoveWindow(Count, margin, y, width, line, TRUE);
  y += line + gap;
  place(Impact, 2 * line);
  {
    // The filter and the saves share a line, each as wide as its caption, so that the table
    // keeps its room on a small screen.
    int x = margin;
    const int height = Scaled(17, Dpi);
    for (const HWND control : {OnlyMarked, SaveChannels, CommentLines, SaveReport}) {
      wchar_t text[64] = {};
      GetWindowTextW(control, text, 64);
      std::wstring caption = text;
      caption.erase(std::remove(caption.begin(), caption.end(), L'&'), caption.end());
      // A check box's box beside its caption, a button's frame around it.
      const int controlWidth = TextWidth(control, Font.Handle(), caption) + Scaled(24, Dpi);
      MoveWindow(control, x, y, controlWidth, height, TRUE);
      x += controlWidth + Scaled(12, Dpi);
    }
    y += height + gap;
  }
  {
    // The thresholds on a line of their own, each label as wide as its text.
    int x = margin;
    const int editHeight = line + Scaled(6, Dpi);
    const int editWidth = Scaled(56, Dpi);
    const auto widthOf = [&](HWND label) {
      wchar_t text[64] = {};
      GetWindowTextW(label, text, 64);
      std::wstring caption = text;
      caption.erase(std::remove(caption.begin(), caption.end(), L'&'), caption.end());
      return TextWidth(label, Font.Handle(), caption) + Scaled(6, Dpi);
    };
    for (const auto& [label, edit] :
         {std::pair{LoadLabel, LoadEdit}, std::pair{ChangeLabel, ChangeEdit}, std::pair{CompareLabel, CompareEdit}}) {
      const int labelWidth = widthOf(label);
      MoveWindow(label, x, y + (editHeight - line) / 2, labelWidth, line, TRUE);
      x += labelWidth;
      MoveWindow(edit, x, y, editWidth, editHeight, TRUE);
      x += editWidth;
      if (edit == CompareEdit) {
        const int unitWidth = widthOf(CompareUnit);
        MoveWindow(CompareUnit, x + Scaled(3, Dpi), y + (editHeight - line) / 2, unitWidth, line, TRUE);
        x += Scaled(3, Dpi) + unitWidth;
      }
      x += Scaled(12, Dpi);
    }
    // Beside them, why the focused row is marked, or why a threshold is not read.
    MoveWindow(Reason, x, y + (editHeight - line) / 2, std::max(0, margin + width - x), line, TRUE);
    y += editHeight + gap;
  }
  place(Stopped, line);
  place(Empty, line);
  // The table and the plot share what is left, the plot with its change view the larger part.
  // Never below the client area, however little room the lines above leave.
  y = std::min(y, std::max(0, static_cast<int>(client.bottom) - margin));
  const int rest = std::max(0, static_cast<int>(client.bottom) - margin - y - gap);
  const int tableHeight = rest * 2 / 5;
  MoveWindow(Table, margin, y, width, tableHeight, TRUE);
  MoveWindow(Plot->Handle(), margin, y + tableHeight + gap, width, rest - tableHeight, TRUE);
  FillLastColumn();
}

void TfrmRecords::SetLabel(HWND label, const std::string& text) {
  SetWindowTextW(label, binx::app::WideFromUtf8(text).c_str());
  // lblShown always has its line; the others take room only while they say something.
  if (label != Shown && label != Reason && label != Impact) ShowWindow(label, text.empty() ? SW_HIDE : SW_SHOWNA);
  LayOut();
}

void TfrmRecords::ShowTexts() {
  SetWindowTextW(Window, binx::app::WideFromUtf8(App.Title()).c_str());
  SetLabel(Shown, App.ShownLine());
  SetLabel(Count, App.CountLine());
  SetLabel(Impact, App.ImpactLineText());
  SetLabel(Stopped, App.StopLine());
  SetLabel(Empty, App.EmptyLine());
  SendMessageW(OnlyMarked, BM_SETCHECK, App.OnlyMarked() ? BST_CHECKED : BST_UNCHECKED, 0);
  ShowSaveButtons();
}

void TfrmRecords::ShowSaveButtons() {
  EnableWindow(SaveChannels, App.File() != nullptr && !App.Selected().empty() ? TRUE : FALSE);
  EnableWindow(SaveReport, App.CanSaveReport() ? TRUE : FALSE);
}

void TfrmRecords::SetPrompts(binx::win32::PlotPrompts& prompts) {
  Prompts = &prompts;
  Plot->SetPrompts(prompts);
}

void TfrmRecords::SaveClicked(binx::win32::PlotPrompts::Export kind) {
  const bool report = kind == binx::win32::PlotPrompts::Export::Text;
  const char* caption = report ? "Save report" : "Save channels";
  // No exception leaves a window procedure: a failure is told in the error box.
  try {
    const binx::ExtendedPrecisionScope precision;
    TakeSelection();
    if (App.File() == nullptr) return;
    // The report beside the saved file, the channels beside the opened one.
    const std::filesystem::path proposed =
        report ? binx::app::PathFromUtf8(App.SaveReportPath())
               : binx::app::PathFromUtf8(binx::app::Utf8Text(App.File()->Path)).parent_path() /
                     binx::app::PathFromUtf8(App.SelectedChannelsFileName());
    const std::optional<std::wstring> path =
        Prompts->ChooseExportPath(Window, kind, proposed.parent_path().wstring(), proposed.filename().wstring());
    if (!path) return;
    const bool comments = SendMessageW(CommentLines, BM_GETCHECK, 0, 0) == BST_CHECKED;
    const std::optional<std::string> text = report ? App.SaveReportText(binx::app::kSystemLineEnd)
                                                   : App.SelectedChannelsCsv({binx::app::kSystemLineEnd, comments});
    if (!text) {
      Prompts->ShowError(Window, caption,
                         report ? "No save has completed since the file was opened."
                                : "None of the selected records has counts to save.");
      return;
    }
    binx::app::SaveAtomically(std::filesystem::path(*path),
                              {reinterpret_cast<const std::uint8_t*>(text->data()), text->size()},
                              binx::app::ReaderWait::FailAtOnce);
  } catch (...) {
    Prompts->ShowError(Window, caption, binx::app::WithFullStop(binx::app::CurrentFailure().Message));
  }
}

void TfrmRecords::ShowRows(bool keepScroll) {
  ShowTexts();
  // Told of every item, the list view would visit each of many thousand rows: only a
  // selection or a focus that is there is taken away.
  ShowingSelection = true;
  LVITEMW cleared{};
  if (SendMessageW(Table, LVM_GETSELECTEDCOUNT, 0, 0) > 0) {
    cleared.stateMask = LVIS_SELECTED;
    SendMessageW(Table, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&cleared));
  }
  const LRESULT focused = SendMessageW(Table, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED);
  if (focused >= 0) {
    cleared.stateMask = LVIS_FOCUSED;
    SendMessageW(Table, LVM_SETITEMSTATE, static_cast<WPARAM>(focused), reinterpret_cast<LPARAM>(&cleared));
  }
  // A new count can bring or take away the scroll bar, which a shown list view redraws at
  // once; hidden for the moment, it is drawn once, with its rows, when next painted.
  const bool visible = (GetWindowLongPtrW(Table, GWL_STYLE) & WS_VISIBLE) != 0;
  const bool hadFocus = GetFocus() == Table;
  if (visible) ShowWindow(Table, SW_HIDE);
  SendMessageW(Table, LVM_SETITEMCOUNT, App.ShownRows().size(), keepScroll ? LVSICF_NOSCROLL : 0);
  if (visible) ShowWindow(Table, SW_SHOWNA);
  if (hadFocus) SetFocus(Table);
  ShowingSelection = false;
  // Once the figures are in, every failure of a save is known.
  if (App.Impact()) FitRewriteColumn();
  // The first step a little after the rows are shown, so that they are painted and the keys
  // taken first; the steps after it as fast as the timer goes.
  if (App.ImpactPending()) SetTimer(Window, kImpactTimer, kFirstImpactStepMs, nullptr);
  ShowSortArrows();
  ShowSelection(keepScroll);
}

void TfrmRecords::ShowSelection(bool keepScroll) {
  ShowingSelection = true;
  LVITEMW selected{};
  selected.stateMask = LVIS_SELECTED;
  selected.state = LVIS_SELECTED;
  for (const std::size_t row : App.Selected()) {
    SendMessageW(Table, LVM_SETITEMSTATE, static_cast<WPARAM>(*App.PositionOf(row)), reinterpret_cast<LPARAM>(&selected));
  }
  // The rows in view: the current one where there is one, else the first, so that a list
  // whose rows changed does not stay scrolled to where the old rows were.
  if (const std::optional<std::size_t> current = App.Current()) {
    const auto at = static_cast<WPARAM>(*App.PositionOf(*current));
    LVITEMW focused{};
    focused.stateMask = LVIS_FOCUSED;
    focused.state = LVIS_FOCUSED;
    SendMessageW(Table, LVM_SETITEMSTATE, at, reinterpret_cast<LPARAM>(&focused));
    if (!keepScroll) SendMessageW(Table, LVM_ENSUREVISIBLE, at, FALSE);
  } else if (!keepScroll && !App.ShownRows().empty()) {
    SendMessageW(Table, LVM_ENSUREVISIBLE, 0, FALSE);
  }
  ShowingSelection = false;
  InvalidateRect(Table, nullptr, FALSE);
  SetLabel(Reason, App.CurrentReason());
  PlotWhenIdle();
}

void TfrmRecords::TakeSelection() {
  if (ShowingSelection) return;
  App.Select(SelectedRows(), FocusedRow());
  SetLabel(Reason, App.CurrentReason());
  ShowSaveButtons();
}

void TfrmRecords::WorkOnImpact() {
  if (!App.ImpactPending()) {
    KillTimer(Window, kImpactTimer);
    return;
  }
  const binx::ExtendedPrecisionScope precision;
  bool done = false;
  try {
    // About a frame's time per step.
    done = App.WorkOnImpact(std::chrono::milliseconds(15));
  } catch (...) {
    // No exception leaves a window procedure: the figures stay as they were, and the line says why.
    KillTimer(Window, kImpactTimer);
    SetLabel(Impact, binx::app::WithFullStop(binx::app::CurrentFailure().Message));
    return;
  }
  if (!done) {
    SetWindowTextW(Impact, binx::app::WideFromUtf8(App.ImpactLineText()).c_str());
    SetTimer(Window, kImpactTimer, 1, nullptr);
    return;
  }
  KillTimer(Window, kImpactTimer);
  // The figures come in while the user may be scrolling through the rows: the same rows stay
  // where they are; rows the marks bring or take away are shown from the current one.
  const bool sameRows =
      static_cast<std::size_t>(SendMessageW(Table, LVM_GETITEMCOUNT, 0, 0)) == App.ShownRows().size();
  TakeSelection();
  ShowRows(sameRows);
}

void TfrmRecords::ThresholdTyped(HWND edit) {
  wchar_t text[64] = {};
  GetWindowTextW(edit, text, 64);
  const std::string typed = binx::app::Utf8FromWide(text);
  const std::string problem = edit == LoadEdit ? App.SetLoadThresholdText(typed) : App.SetChangeThresholdText(typed);
  // The line beside the thresholds says why the text is not read.
  SetWindowTextW(Reason, binx::app::WideFromUtf8(problem.empty() ? App.CurrentReason() : problem).c_str());
  if (!problem.empty()) return;
  TakeSelection();
  ShowRows();
}

void TfrmRecords::CompareTyped() {
  wchar_t text[64] = {};
  GetWindowTextW(CompareEdit, text, 64);
  const std::string problem = App.SetCompareText(binx::app::Utf8FromWide(text));
  SetWindowTextW(Reason, binx::app::WideFromUtf8(problem.empty() ? App.CurrentReason() : problem).c_str());
  PlotStale = true;
  PlotIfChanged();
}

void TfrmRecords::FitRewriteColumn() {
  // Wide enough for the longest reason a save fails that is known, so that none is cut.
  const int wanted = TextWidth(Table, Font.Handle(), binx::app::WideFromUtf8(App.Table().WidestText(binx::app::ColRewrite))) +
                     Scaled(12, Dpi);
  if (SendMessageW(Table, LVM_GETCOLUMNWIDTH, binx::app::ColRewrite, 0) < wanted) {
    SendMessageW(Table, LVM_SETCOLUMNWIDTH, binx::app::ColRewrite, wanted);
    FillLastColumn();
  }
}

void TfrmRecords::SelectAll() {
  LVITEMW all{};
  all.stateMask = LVIS_SELECTED;
  all.state = LVIS_SELECTED;
  SendMessageW(Table, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&all));
  PlotWhenIdle();
}

void TfrmRecords::ShowSortArrows() {
  const HWND header = reinterpret_cast<HWND>(SendMessageW(Table, LVM_GETHEADER, 0, 0));
  for (int column = 0; column < binx::app::RecordsColumnCount; ++column) {
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&item));
    item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
    if (column == App.SortColumn()) item.fmt |= App.Descending() ? HDF_SORTDOWN : HDF_SORTUP;
    SendMessageW(header, HDM_SETITEMW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&item));
  }
}

void TfrmRecords::SortBy(int column) {
  TakeSelection();
  App.SortBy(column);
  ShowRows();
}

std::vector<std::size_t> TfrmRecords::SelectedRows() const {
  const std::vector<std::size_t>& shown = App.ShownRows();
  std::vector<std::size_t> rows;
  for (LRESULT at = SendMessageW(Table, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
       at >= 0 && static_cast<std::size_t>(at) < shown.size();
       at = SendMessageW(Table, LVM_GETNEXTITEM, static_cast<WPARAM>(at), LVNI_SELECTED)) {
    rows.push_back(shown[static_cast<std::size_t>(at)]);
  }
  return rows;
}

std::optional<std::size_t> TfrmRecords::FocusedRow() const {
  const std::vector<std::size_t>& shown = App.ShownRows();
  const LRESULT at = SendMessageW(Table, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED);
  if (at < 0 || static_cast<std::size_t>(at) >= shown.size()) return std::nullopt;
  return shown[static_cast<std::size_t>(at)];
}

void TfrmRecords::CopySelectedRows() {
  TakeSelection();
  const std::string text = App.SelectedText();
  if (!text.empty()) PutOnClipboard(Window, WithCrLf(text));
}

void TfrmRecords::ShowContextMenu(LPARAM at) {
  POINT point{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
  if (at == -1) {
    // From the keyboard: at the focused row, or the table's corner.
    RECT row{LVIR_BOUNDS, 0, 0, 0};
    const LRESULT focused = SendMessageW(Table, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED);
    if (focused < 0 || SendMessageW(Table, LVM_GETITEMRECT, static_cast<WPARAM>(focused), reinterpret_cast<LPARAM>(&row)) == 0) {
      row = RECT{};
    }
    point = POINT{row.left, row.bottom};
    ClientToScreen(Table, &point);
  }
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  AppendMenuW(menu, MF_STRING | (SelectedRows().empty() ? MF_GRAYED : 0), kCopyCommand, L"&Copy");
  const UINT chosen = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, point.x, point.y, 0, Window, nullptr));
  DestroyMenu(menu);
  if (chosen == kCopyCommand) CopySelectedRows();
}

void TfrmRecords::PlotWhenIdle() {
  // Selecting a range of rows tells of each row: the plot follows once, when they are told.
  if (PlotPending || Window == nullptr) return;
  PlotPending = PostMessageW(Window, kPlotPending, 0, 0) != 0;
}

void TfrmRecords::PlotIfChanged() {
  std::vector<std::size_t> rows = App.PlotRows();
  if (!PlotStale && rows == PlottedRows) return;
  PlotStale = false;
  PlottedRows = std::move(rows);
  try {
    binx::app::RecordsPlot plot = App.Plot();
    if (plot.Export) Plot->SetExportSource(*plot.Export);
    const std::wstring note = binx::app::WideFromUtf8(plot.Note);
    if (plot.Content) {
      Plot->Plot(std::move(*plot.Content), note);
    } else {
      Plot->Clear(note);
    }
  } catch (...) {
    Plot->Clear(binx::app::WideFromUtf8(binx::app::WithFullStop(binx::app::CurrentFailure().Message)));
  }
}
