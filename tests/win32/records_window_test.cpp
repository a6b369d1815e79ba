#include "scripted_prompts.h"
#include "window_probe.h"

#include "win32/main_window.h"
#include "win32/records_window.h"

#include "app/opened_file.h"
#include "app/rewrite_report.h"
#include "app/windows_text.h"
#include "core/file_image.h"
#include "tests/support/record_builder.h"

#include <commctrl.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using binx::app::Utf8FromWide;
using binx::app::WideFromUtf8;
using binx::testing::BuildFile;
using binx::testing::FloatFromBits;
using binx::testing::Osl;
using binx::testing::RecordFields;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::IsSupersetOf;
using ::testing::Not;
using ::testing::StartsWith;

constexpr float kDeadTime = 2.47e-8F;
constexpr char kTitle[] = "Binx-deadtime";
constexpr COLORREF kAmber = RGB(0xFF, 0xE0, 0x8A);
const std::wstring kTitles =
    L"record\toffset\ttype\tpoints\tDTenabled\tdead time (ns)\tagrees\trewrite\tposition\trun\tset\tgrain\tsample"
    L"\tlight source\tpower (%)\tchannel time (s)\tpeak rate (cps)\tdead fraction stored\tdead fraction new"
    L"\tlargest change (%)\tsummed change (%)";

RecordFields Identified(RecordFields fields) {
  fields.Position = 12;
  fields.Run = 3;
  fields.Set = 1;
  fields.Grain = 0;
  fields.Sample = "Qz";
  fields.LightSource = 4;
  fields.LightPower = 90.0F;
  return fields;
}

// One record of each kind of row: the reference, one that agrees, one that disagrees, a NaN
// dead time, a ramp without a rate (which stops every save), a type that is not corrected and
// a glow curve of 100 channels from 20 to 220 °C.
std::vector<RecordFields> KnownRecords() {
  RecordFields rampWithoutRate = Osl({5, 6}, 1, kDeadTime);
  rampWithoutRate.MeasType = 0;
  rampWithoutRate.RampRate = 0.0F;
  RecordFields xrf = Osl({7, 8}, 1, 5e-9F);
  xrf.MeasType = 13;
  std::vector<std::int32_t> glow(100);
  for (std::size_t i = 0; i < glow.size(); ++i) glow[i] = static_cast<std::int32_t>(100 + 10 * i);
  RecordFields tl = binx::testing::Curve(0, 20.0F, 220.0F, 2.0F, glow);
  tl.DTenabled = 1;
  tl.DeadTime = kDeadTime;
  return {Identified(Osl({100, 200}, 1, kDeadTime)), Identified(Osl({100, 200}, 1, kDeadTime)),
          Identified(Osl({100, 200}, 1, 3.5e-9F)),   Identified(Osl({100, 200}, 1, FloatFromBits(0x7FC00000U))),
          Identified(rampWithoutRate),               Identified(xrf),
          Identified(tl)};
}

std::string Utf8(const std::filesystem::path& path) { return Utf8FromWide(path.wstring()); }

class RecordsWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    Form = std::make_unique<TForm1>(Prompts, kTitle, ".");
    Prompts.Help = Form->HelpWindow().Handle();
    SetWindowPos(Form->Handle(), nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(Form->Handle(), SW_SHOW);
    SetForegroundWindow(Form->Handle());
    Pump();
    Open(BuildFile(8, {Identified(Osl({100, 200}, 1, kDeadTime)), Identified(Osl({5, 6}, 1, kDeadTime))}));
    for (const ScriptedPrompts::Shown& box : Prompts.Boxes) ADD_FAILURE() << box.Text;
    ASSERT_NE(Form->Model().File(), nullptr);
    Click("btnRecords");
    ASSERT_NE(Form->RecordsWindow(), nullptr);
    // The open refuses a file with a NaN dead time ("Invalid floating point operation."), so
    // the records of every kind are handed to the window as the main window hands it a file.
    // An open of its own, which no open of the main window's is.
    Records().ShowRecordsOf(&Known, ~std::uint64_t{0}, std::nullopt);
    Pump();
  }
  void TearDown() override {
    SetControlKey(false);
    Form.reset();
  }

  void Pump() {
    probe::Pump([this](MSG& message) { return Form != nullptr && Form->PreTranslate(message); });
  }
  void Click(const char* name) {
    SendMessageW(Form->Control(name), BM_CLICK, 0, 0);
    Pump();
  }
  void Open(const std::vector<std::uint8_t>& bytes) {
    Prompts.OpenAnswers.push_back(Utf8(Folder.Write(L"run.binx", bytes)));
    Click("btnOpen");
  }
  // A key as the message loop gets it, to the focused control.
  void Key(WPARAM key) {
    MSG msg{GetFocus(), WM_KEYDOWN, key, 1, static_cast<DWORD>(GetMessageTime()), {}};
    if (!Form->PreTranslate(msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Pump();
  }
  static void SetControlKey(bool down) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_CONTROL] = down ? 0x80 : 0;
    SetKeyboardState(keys);
  }

  // The save's figures are worked out on the window's timer.
  void WaitForFigures() {
    for (int wait = 0; wait < 400 && Records().WindowModel().ImpactPending(); ++wait) {
      Sleep(5);
      Pump();
    }
    ASSERT_FALSE(Records().WindowModel().ImpactPending());
  }
  TfrmRecords& Records() { return *Form->RecordsWindow(); }
  HWND Control(const char* name) { return Records().Control(name); }
  HWND Table() { return Control("tblRecords"); }
  HWND Header() { return reinterpret_cast<HWND>(SendMessageW(Table(), LVM_GETHEADER, 0, 0)); }

  std::wstring Cell(int item, int column) {
    wchar_t text[512] = {};
    LVITEMW cell{};
    cell.iSubItem = column;
    cell.pszText = text;
    cell.cchTextMax = 512;
    SendMessageW(Table(), LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&cell));
    return text;
  }
  // The survey's and the identifying columns; the save's figures have tests of their own.
  std::vector<std::wstring> RowTexts(int item) {
    std::vector<std::wstring> texts;
    for (int column = 0; column <= binx::app::ColSample; ++column) texts.push_back(Cell(item, column));
    return texts;
  }
  // Each line of a copy cut after its sample column.
  static std::wstring UpToSample(const std::wstring& text) {
    std::wstring cut;
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t end = text.find(L"\r\n", at);
      const std::wstring line = text.substr(at, end == std::wstring::npos ? std::wstring::npos : end - at);
      // The tab after the sample's field, the ColSample + 1st of the line.
      std::size_t tab = std::wstring::npos;
      for (int seen = 0, from = 0; seen <= binx::app::ColSample; ++seen) {
        tab = line.find(L'\t', static_cast<std::size_t>(from));
        if (tab == std::wstring::npos) break;
        from = static_cast<int>(tab) + 1;
      }
      cut += line.substr(0, tab) + L"\r\n";
      if (end == std::wstring::npos) break;
      at = end + 2;
    }
    return cut;
  }
  int ItemCount() { return static_cast<int>(SendMessageW(Table(), LVM_GETITEMCOUNT, 0, 0)); }
  // The record numbers in the order the table shows them.
  std::vector<std::wstring> Numbers() {
    std::vector<std::wstring> numbers;
    for (int item = 0; item < ItemCount(); ++item) numbers.push_back(Cell(item, binx::app::ColRecord));
    return numbers;
  }
  // A click on a column's title, as the mouse gives it.
  void ClickTitle(int column) {
    RECT place{};
    SendMessageW(Header(), HDM_GETITEMRECT, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&place));
    const LPARAM at = MAKELPARAM((place.left + place.right) / 2, (place.top + place.bottom) / 2);
    SendMessageW(Header(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(Header(), WM_LBUTTONUP, 0, at);
    Pump();
  }
  int SortArrow(int column) {
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    SendMessageW(Header(), HDM_GETITEMW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&item));
    return item.fmt & (HDF_SORTUP | HDF_SORTDOWN);
  }
  void Select(std::initializer_list<int> items, int focused) {
    LVITEMW none{};
    none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(Table(), LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
    for (const int item : items) {
      LVITEMW state{};
      state.stateMask = LVIS_SELECTED | (item == focused ? LVIS_FOCUSED : 0U);
      state.state = state.stateMask;
      SendMessageW(Table(), LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&state));
    }
    Pump();
  }
  // What the list view is told to draw an item with, as it asks before drawing it.
  NMLVCUSTOMDRAW DrawnItem(int item) {
    NMLVCUSTOMDRAW draw{};
    draw.nmcd.hdr.hwndFrom = Table();
    draw.nmcd.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(Table()));
    draw.nmcd.hdr.code = NM_CUSTOMDRAW;
    draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
    draw.nmcd.dwItemSpec = static_cast<DWORD_PTR>(item);
    draw.clrText = GetSysColor(COLOR_WINDOWTEXT);
    draw.clrTextBk = GetSysColor(COLOR_WINDOW);
    SendMessageW(Records().Handle(), WM_NOTIFY, draw.nmcd.hdr.idFrom, reinterpret_cast<LPARAM>(&draw));
    return draw;
  }
  std::wstring ClipboardText() {
    std::wstring text;
    if (OpenClipboard(nullptr) == 0) return L"(no clipboard)";
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
      if (const auto* at = static_cast<const wchar_t*>(GlobalLock(data))) {
        text = at;
        GlobalUnlock(data);
      }
    }
    CloseClipboard();
    return text;
  }
  std::vector<std::string> PlottedCsvLines() {
    const std::filesystem::path path = Folder.Path() / L"plotted.csv";
    EXPECT_TRUE(Form->RecordsWindow() != nullptr);
    std::filesystem::remove(path);
    std::vector<std::string> lines;
    if (!Records().CountPlot().ExportCsv(path.wstring())) return lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  ScriptedPrompts Prompts;
  probe::TempFolder Folder;
  const binx::app::OpenedFile Known{Folder.Write(L"known.binx", BuildFile(8, KnownRecords())), 8,
                                    binx::FileImage::FromBytes(BuildFile(8, KnownRecords())), {}};
  std::unique_ptr<TForm1> Form;
};

TEST_F(RecordsWindow, IsAWindowOfItsOwnInFrontOfTheMainWindow) {
  const HWND window = Records().Handle();
  EXPECT_EQ(probe::ClassName(window), L"TfrmRecords");
  EXPECT_EQ(GetWindow(window, GW_OWNER), Form->Handle());
  EXPECT_EQ(GetParent(window), nullptr);
  EXPECT_FALSE(probe::HasStyle(window, WS_CHILD));
  EXPECT_FALSE(probe::HasExStyle(window, WS_EX_APPWINDOW));
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(probe::Text(window), L"Records of known.binx");
  EXPECT_THAT(probe::Text(Control("lblShown")), StartsWith(L"The file "));
  EXPECT_THAT(probe::Text(Control("lblShown")), EndsWith(L"\\known.binx as opened."));
  EXPECT_EQ(probe::Text(Control("chkOnlyMarked")), L"Only &marked records");
  EXPECT_EQ(probe::ClassName(Table()), L"SysListView32");
  EXPECT_TRUE(probe::HasStyle(Table(), LVS_REPORT | LVS_OWNERDATA));
  EXPECT_FALSE(probe::HasStyle(Table(), LVS_SINGLESEL));
  const DWORD extended = static_cast<DWORD>(SendMessageW(Table(), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
  EXPECT_EQ(extended & (LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER), LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
}

// A row of the table and its cells as the list view shows them.
struct RowCase {
  int Item;
  std::vector<std::wstring> Texts;
};

void PrintTo(const RowCase& row, std::ostream* out) { *out << "item " << row.Item; }

const RowCase kRowCases[] = {
    {0, {L"1", L"0", L"1 OSL", L"2", L"1", L"24.700", L"ref", L"yes", L"12", L"3", L"1", L"0", L"Qz"}},
    {2, {L"3", L"1030", L"1 OSL", L"2", L"1", L"3.500", L"no", L"yes", L"12", L"3", L"1", L"0", L"Qz"}},
    {3, {L"4", L"1545", L"1 OSL", L"2", L"1", L"nan", L"no", L"Invalid floating point operation", L"12", L"3", L"1",
         L"0", L"Qz"}},
    {4, {L"5", L"2060", L"0 TL", L"2", L"1", L"24.700", L"yes", L"cannot compute channel time: division by zero",
         L"12", L"3", L"1", L"0", L"Qz"}},
    {5, {L"6", L"2575", L"13 XRF", L"2", L"1", L"5.000", L"-", L"-", L"12", L"3", L"1", L"0", L"Qz"}},
};

class RecordsRows : public RecordsWindow, public ::testing::WithParamInterface<RowCase> {};

TEST_P(RecordsRows, ShowsTheCellsOfTheTable) {
  EXPECT_EQ(ItemCount(), 7);
  EXPECT_THAT(RowTexts(GetParam().Item), ElementsAreArray(GetParam().Texts));
}

INSTANTIATE_TEST_SUITE_P(Known, RecordsRows, ::testing::ValuesIn(kRowCases));

TEST_F(RecordsWindow, ColumnsAreTitledAlignedAndWideEnoughForTheirTitles) {
  std::wstring titles;
  for (int column = 0; column < binx::app::RecordsColumnCount; ++column) {
    SCOPED_TRACE(column);
    wchar_t title[64] = {};
    LVCOLUMNW entry{};
    entry.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH;
    entry.pszText = title;
    entry.cchTextMax = 64;
    ASSERT_NE(SendMessageW(Table(), LVM_GETCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&entry)), 0);
    titles += (column == 0 ? L"" : L"\t") + std::wstring(title);
    EXPECT_EQ(entry.fmt & LVCFMT_JUSTIFYMASK, binx::app::LeftAligned(column) ? LVCFMT_LEFT : LVCFMT_RIGHT);
    const int titleWidth = static_cast<int>(
        SendMessageW(Table(), LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(title)));
    EXPECT_GE(entry.cx, titleWidth + probe::AtDpi(16, probe::ExpectedDpi()));
  }
  EXPECT_EQ(titles, kTitles);
}

TEST_F(RecordsWindow, MarkedRowsAreAmberWithBlackText) {
  std::vector<std::wstring> marked;
  for (int item = 0; item < ItemCount(); ++item) {
    const NMLVCUSTOMDRAW draw = DrawnItem(item);
    if (draw.clrTextBk == kAmber) {
      marked.push_back(Cell(item, binx::app::ColRecord));
      EXPECT_EQ(draw.clrText, RGB(0, 0, 0));
    } else {
      EXPECT_EQ(draw.clrTextBk, GetSysColor(COLOR_WINDOW));
    }
  }
  EXPECT_THAT(marked, ElementsAre(L"3", L"4", L"5"));
  // The reason is in each cell's tooltip.
  wchar_t tip[512] = {};
  NMLVGETINFOTIPW info{};
  info.hdr.hwndFrom = Table();
  info.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(Table()));
  info.hdr.code = LVN_GETINFOTIPW;
  info.pszText = tip;
  info.cchTextMax = 512;
  info.iItem = 4;
  info.iSubItem = binx::app::ColRewrite;
  SendMessageW(Records().Handle(), WM_NOTIFY, info.hdr.idFrom, reinterpret_cast<LPARAM>(&info));
  EXPECT_THAT(std::wstring(tip), HasSubstr(L"It stops every save: cannot compute channel time: division by zero."));
}

// Nothing depends on a tooltip, which Wine does not show for rows: a marked row carries the
// warning sign, and the line beside the thresholds says why the focused row is marked.
TEST_F(RecordsWindow, MarkedRowsCarryASignAndTheFocusedRowsReasonIsInALineOfItsOwn) {
  const auto image = [this](int item, int column) {
    LVITEMW cell{};
    cell.mask = LVIF_IMAGE;
    cell.iItem = item;
    cell.iSubItem = column;
    cell.iImage = -99;
    NMLVDISPINFOW info{};
    info.hdr.hwndFrom = Table();
    info.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(Table()));
    info.hdr.code = LVN_GETDISPINFOW;
    info.item = cell;
    SendMessageW(Records().Handle(), WM_NOTIFY, info.hdr.idFrom, reinterpret_cast<LPARAM>(&info));
    return info.item.iImage;
  };
  std::vector<std::wstring> signed_;
  for (int item = 0; item < ItemCount(); ++item) {
    if (image(item, binx::app::ColRecord) == 0) signed_.push_back(Cell(item, binx::app::ColRecord));
    EXPECT_EQ(image(item, binx::app::ColDeadTime), I_IMAGENONE);
  }
  EXPECT_THAT(signed_, ElementsAre(L"3", L"4", L"5"));
  const HIMAGELIST signs = ListView_GetImageList(Table(), LVSIL_SMALL);
  ASSERT_NE(signs, nullptr);
  EXPECT_EQ(ImageList_GetImageCount(signs), 1);

  Select({4}, 4);
  EXPECT_EQ(probe::Text(Control("lblReason")),
            L"Record 5: It stops every save: cannot compute channel time: division by zero.");
  Select({1}, 1);
  EXPECT_EQ(probe::Text(Control("lblReason")), L"");
}

TEST_F(RecordsWindow, CtrlASelectsEveryRowAndThePlotOverlaysThem) {
  Select({0}, 0);
  SetFocus(Table());
  SetControlKey(true);
  Key('A');
  SetControlKey(false);
  EXPECT_EQ(SendMessageW(Table(), LVM_GETSELECTEDCOUNT, 0, 0), ItemCount());
  EXPECT_EQ(Records().WindowModel().Selected().size(), static_cast<std::size_t>(ItemCount()));
}

// After the filter changes, the list shows its first rows or the focused one, not the place
// the old rows were scrolled to.
TEST_F(RecordsWindow, TheFilterScrollsToTheFocusedRowOrTheTop) {
  // Every other record disagrees: 200 of 400 are marked.
  std::vector<RecordFields> many(400, Osl({1, 2}, 1, kDeadTime));
  for (std::size_t i = 1; i < many.size(); i += 2) many[i] = Osl({1, 2}, 0, 0.0F);
  Open(BuildFile(8, many));
  WaitForFigures();
  SendMessageW(Table(), LVM_ENSUREVISIBLE, 399, FALSE);
  Pump();
  ASSERT_GT(SendMessageW(Table(), LVM_GETTOPINDEX, 0, 0), 300);
  SendMessageW(Control("chkOnlyMarked"), BM_CLICK, 0, 0);
  Pump();
  EXPECT_EQ(ItemCount(), 200);
  EXPECT_EQ(SendMessageW(Table(), LVM_GETTOPINDEX, 0, 0), 0);
  // Back to every row, with the focused marked row in sight.
  Select({150}, 150);
  SendMessageW(Control("chkOnlyMarked"), BM_CLICK, 0, 0);
  Pump();
  EXPECT_EQ(Cell(301, binx::app::ColRecord), L"302");
  const LRESULT top = SendMessageW(Table(), LVM_GETTOPINDEX, 0, 0);
  const LRESULT perPage = SendMessageW(Table(), LVM_GETCOUNTPERPAGE, 0, 0);
  EXPECT_LE(top, 301);
  EXPECT_GT(top + perPage, 301);
}

// The figures come in on the window's timer, after the rows are shown: rows the user has
// scrolled to stay in view when they arrive.
TEST_F(RecordsWindow, TheFiguresComingInLeaveTheRowsWhereTheyWereScrolled) {
  const std::vector<std::uint8_t> bytes = BuildFile(8, std::vector<RecordFields>(400, Osl({1, 2}, 1, kDeadTime)));
  const binx::app::OpenedFile many{Folder.Write(L"many.binx", bytes), 8, binx::FileImage::FromBytes(bytes), {}};
  // Scrolled before any message is taken, so before the timer can bring the figures.
  Records().ShowRecordsOf(&many, ~std::uint64_t{0} - 1, std::nullopt);
  SendMessageW(Table(), LVM_ENSUREVISIBLE, 399, FALSE);
  ASSERT_TRUE(Records().WindowModel().ImpactPending());
  WaitForFigures();
  EXPECT_GT(SendMessageW(Table(), LVM_GETTOPINDEX, 0, 0), 300);
}

// The save's figures are worked out on the window's timer: the line above the table answers
// the question, and a threshold typed marks the rows whose figures reach it.
TEST_F(RecordsWindow, TheImpactLineAndTheThresholdsFollowTheModel) {
  SendMessageW(Form->Control("chkDTenabledOut"), BM_CLICK, 0, 0);
  SendMessageW(Form->Control("edtDT_Out"), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"24.7"));
  WaitForFigures();
  EXPECT_EQ(probe::Text(Control("lblImpact")), WideFromUtf8(Records().WindowModel().ImpactLineText()));
  EXPECT_THAT(probe::Text(Control("lblImpact")), StartsWith(L"Correcting with 24.7 ns instead of as stored"));
  EXPECT_EQ(probe::Text(Control("edtLoadThreshold")), L"0.5");
  SendMessageW(Control("chkOnlyMarked"), BM_CLICK, 0, 0);
  Pump();
  const int byDeadTimes = ItemCount();
  SendMessageW(Control("edtChangeThreshold"), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"0"));
  Pump();
  EXPECT_GT(ItemCount(), byDeadTimes);
  SendMessageW(Control("edtChangeThreshold"), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"x"));
  Pump();
  EXPECT_EQ(probe::Text(Control("lblReason")), L"'x' is not a change in per cent from 0 up.");
  SendMessageW(Control("edtChangeThreshold"), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"1"));
  Pump();
  EXPECT_EQ(ItemCount(), byDeadTimes);
}

// The window draws the model: its rows in the model's order, its selection and its texts.
TEST_F(RecordsWindow, ShowsTheModel) {
  ClickTitle(binx::app::ColDeadTime);
  Select({0, 2}, 2);
  const binx::app::RecordsWindowModel& model = Records().WindowModel();
  ASSERT_EQ(static_cast<std::size_t>(ItemCount()), model.ShownRows().size());
  for (std::size_t at = 0; at < model.ShownRows().size(); ++at) {
    EXPECT_EQ(Cell(static_cast<int>(at), binx::app::ColRecord),
              WideFromUtf8(model.Table().Text(model.ShownRows()[at], binx::app::ColRecord)));
  }
  EXPECT_THAT(model.Selected(), ElementsAre(model.ShownRows()[0], model.ShownRows()[2]));
  EXPECT_EQ(model.Current(), model.ShownRows()[2]);
  EXPECT_EQ(probe::Text(Records().Handle()), WideFromUtf8(model.Title()));
  EXPECT_EQ(probe::Text(Control("lblCount")), WideFromUtf8(model.CountLine()));
}

// Clicks on column titles and the order they leave.
struct SortCase {
  const char* Name;
  int Column;
  int Clicks;
  int Arrow;
  std::vector<std::wstring> Numbers;
};

void PrintTo(const SortCase& row, std::ostream* out) { *out << row.Name; }

const SortCase kSortCases[] = {
    {"DeadTimeUpNaNLast", binx::app::ColDeadTime, 1, HDF_SORTUP, {L"3", L"6", L"1", L"2", L"5", L"7", L"4"}},
    {"DeadTimeDownNaNFirst", binx::app::ColDeadTime, 2, HDF_SORTDOWN, {L"4", L"1", L"2", L"5", L"7", L"6", L"3"}},
    {"TypeUpAsNumbers", binx::app::ColType, 1, HDF_SORTUP, {L"5", L"7", L"1", L"2", L"3", L"4", L"6"}},
    {"RecordDown", binx::app::ColRecord, 1, HDF_SORTDOWN, {L"7", L"6", L"5", L"4", L"3", L"2", L"1"}},
};

class RecordsSorted : public RecordsWindow, public ::testing::WithParamInterface<SortCase> {};

TEST_P(RecordsSorted, ByClicksOnTheColumnTitle) {
  // In file order at first, the record column's arrow up.
  EXPECT_EQ(SortArrow(binx::app::ColRecord), HDF_SORTUP);
  for (int click = 0; click < GetParam().Clicks; ++click) ClickTitle(GetParam().Column);
  EXPECT_THAT(Numbers(), ElementsAreArray(GetParam().Numbers));
  for (int column = 0; column < binx::app::RecordsColumnCount; ++column) {
    EXPECT_EQ(SortArrow(column), column == GetParam().Column ? GetParam().Arrow : 0) << column;
  }
}

INSTANTIATE_TEST_SUITE_P(Known, RecordsSorted, ::testing::ValuesIn(kSortCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(RecordsWindow, FilterKeepsTheMarkedRowsAndTheCountLineSaysHowMany) {
  // With the save's figures in, every reason a save stops is counted.
  WaitForFigures();
  EXPECT_EQ(probe::Text(Control("lblCount")), L"2 of 7 records disagree with record 1; 2 stop a save");
  EXPECT_FALSE(IsWindowVisible(Control("lblEmpty")));
  SendMessageW(Control("chkOnlyMarked"), BM_CLICK, 0, 0);
  Pump();
  EXPECT_THAT(Numbers(), ElementsAre(L"3", L"4", L"5"));
  EXPECT_FALSE(IsWindowVisible(Control("lblEmpty")));
  SendMessageW(Control("chkOnlyMarked"), BM_CLICK, 0, 0);
  Pump();
  EXPECT_EQ(ItemCount(), 7);
}

TEST_F(RecordsWindow, CountLineGroupsThousandsAndTheEmptyTableSaysWhy) {
  // The count is grouped with the locale's separator, a comma in Wine's English one.
  Open(BuildFile(8, std::vector<RecordFields>(1001, Osl({1, 2}, 1, kDeadTime))));
  EXPECT_EQ(probe::Text(Control("lblCount")), L"All 1,001 records agree with record 1");
  EXPECT_EQ(ItemCount(), 1001);
  SendMessageW(Control("chkOnlyMarked"), BM_CLICK, 0, 0);
  Pump();
  EXPECT_EQ(ItemCount(), 0);
  EXPECT_TRUE(IsWindowVisible(Control("lblEmpty")));
  EXPECT_EQ(probe::Text(Control("lblEmpty")), L"No record is shown: none disagrees with record 1, stops a save, changes a "
                                              L"count by 1 % or more or loads a channel to 0.5 or more.");
}

TEST_F(RecordsWindow, CtrlCCopiesTheSelectedRowsInViewOrderWithWindowsLineEnds) {
  ClickTitle(binx::app::ColDeadTime);
  Select({0, 1}, 1);
  SetFocus(Table());
  SetControlKey(true);
  Key('C');
  SetControlKey(false);
  EXPECT_EQ(UpToSample(ClipboardText()), UpToSample(kTitles) +
                                 L"3\t1030\t1 OSL\t2\t1\t3.500\tno\tyes\t12\t3\t1\t0\tQz\r\n"
                                 L"6\t2575\t13 XRF\t2\t1\t5.000\t-\t-\t12\t3\t1\t0\tQz\r\n");
}

TEST_F(RecordsWindow, TheContextMenusCopyPutsTheSameRowsOnTheClipboard) {
  if (OpenClipboard(nullptr) != 0) {
    EmptyClipboard();
    CloseClipboard();
  }
  Select({4}, 4);
  SetFocus(Table());
  // The menu's own loop reads the keys: down to "&Copy", then Return.
  PostMessageW(Table(), WM_KEYDOWN, VK_DOWN, 1);
  PostMessageW(Table(), WM_KEYDOWN, VK_RETURN, 1);
  RECT place{};
  GetWindowRect(Table(), &place);
  SendMessageW(Records().Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Table()),
               MAKELPARAM(place.left + 20, place.top + 40));
  Pump();
  EXPECT_EQ(UpToSample(ClipboardText()), UpToSample(kTitles) +
                                 L"5\t2060\t0 TL\t2\t1\t24.700\tyes\tcannot compute channel time: division by zero"
                                 L"\t12\t3\t1\t0\tQz\r\n");
}

TEST_F(RecordsWindow, EscapeAndClosingOnlyHideIt) {
  const HWND window = Records().Handle();
  SetFocus(Table());
  Key(VK_ESCAPE);
  EXPECT_FALSE(IsWindowVisible(window));
  Click("btnRecords");
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(Records().Handle(), window);
  SendMessageW(window, WM_CLOSE, 0, 0);
  Pump();
  EXPECT_TRUE(IsWindow(window));
  EXPECT_FALSE(IsWindowVisible(window));
}

TEST_F(RecordsWindow, AfterASaveShowsTheRecordsAsSavedAndKeepsTheSelection) {
  Open(BuildFile(8, {Identified(Osl({100, 200}, 1, kDeadTime)), Identified(Osl({5, 6}, 1, kDeadTime))}));
  EXPECT_EQ(probe::Text(Records().Handle()), L"Records of run.binx");
  EXPECT_EQ(ItemCount(), 2);
  Select({1}, 1);
  const std::filesystem::path output = Folder.Path() / L"out.binx";
  Prompts.SaveAnswers.push_back(Utf8(output));
  Prompts.Records = Records().Handle();
  Click("btnSave");
  // The success box held the records window as it held the help window, and let it go.
  ASSERT_EQ(Prompts.Boxes.size(), 1U);
  EXPECT_FALSE(Prompts.Boxes[0].RecordsEnabled);
  EXPECT_TRUE(IsWindowEnabled(Records().Handle()));
  EXPECT_EQ(probe::Text(Records().Handle()), L"Records as saved to out.binx");
  EXPECT_EQ(probe::Text(Control("lblShown")),
            L"The records as saved to " + output.wstring() + L", which the next save starts from.");
  EXPECT_EQ(SendMessageW(Table(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);
  // Saved uncorrected, as the Output settings stood.
  EXPECT_EQ(Cell(1, binx::app::ColDTenabled), L"0");
}

// The records window's save dialogs answered from a script; every error box is a failure.
class ScriptedSaves final : public binx::win32::PlotPrompts {
 public:
  struct Question {
    Export Kind;
    std::wstring Folder;
    std::wstring FileName;
  };
  std::deque<std::optional<std::wstring>> Answers;
  std::vector<Question> Questions;
  std::optional<std::wstring> ChooseExportPath(HWND, Export kind, const std::wstring& folder,
                                               const std::wstring& fileName) override {
    Questions.push_back({kind, folder, fileName});
    if (Answers.empty()) return std::nullopt;
    std::optional<std::wstring> answer = Answers.front();
    Answers.pop_front();
    return answer;
  }
  void ShowError(HWND, const std::string& caption, const std::string& text) override {
    ADD_FAILURE() << caption << ": " << text;
  }
};

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string WithCrLfEnds(const std::string& text) {
  std::string crlf;
  for (const char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return crlf;
}

// "Save report…" once a save has completed since the open, "Save channels…" once a record is
// selected; both store what the model says with Windows line ends.
TEST_F(RecordsWindow, SavesTheReportAfterASaveAndTheSelectedChannelsWithWindowsLineEnds) {
  ScriptedSaves saves;
  Records().SetPrompts(saves);
  Open(BuildFile(8, {Identified(Osl({100, 200}, 1, kDeadTime)), Identified(Osl({5, 6}, 1, kDeadTime))}));
  EXPECT_FALSE(IsWindowEnabled(Control("btnSaveReport")));
  EXPECT_FALSE(IsWindowEnabled(Control("btnSaveChannels")));

  Select({0, 1}, 0);
  ASSERT_TRUE(IsWindowEnabled(Control("btnSaveChannels")));
  const std::filesystem::path csv = Folder.Path() / L"channels.csv";
  for (const bool comments : {true, false}) {
    SCOPED_TRACE(comments ? "with comment lines" : "without");
    if ((SendMessageW(Control("chkCommentLines"), BM_GETCHECK, 0, 0) == BST_CHECKED) != comments) {
      SendMessageW(Control("chkCommentLines"), BM_CLICK, 0, 0);
      Pump();
    }
    saves.Answers.push_back(csv.wstring());
    SendMessageW(Control("btnSaveChannels"), BM_CLICK, 0, 0);
    Pump();
    ASSERT_FALSE(saves.Questions.empty());
    EXPECT_EQ(saves.Questions.back().Kind, binx::win32::PlotPrompts::Export::Csv);
    EXPECT_EQ(saves.Questions.back().FileName, WideFromUtf8(Records().WindowModel().SelectedChannelsFileName()));
    const std::string text = FileText(csv);
    EXPECT_EQ(text, Records().WindowModel().SelectedChannelsCsv({"\r\n", comments}));
    EXPECT_THAT(text, comments ? StartsWith("# file: ") : StartsWith("file,record,channel,"));
    EXPECT_THAT(text, HasSubstr("\r\n"));
  }

  Prompts.SaveAnswers.push_back(Utf8(Folder.Path() / L"out.binx"));
  Click("btnSave");
  ASSERT_TRUE(Form->Model().LastSaveReport());
  ASSERT_TRUE(IsWindowEnabled(Control("btnSaveReport")));
  const std::filesystem::path report = Folder.Path() / L"report.txt";
  saves.Answers.push_back(report.wstring());
  SendMessageW(Control("btnSaveReport"), BM_CLICK, 0, 0);
  Pump();
  ASSERT_FALSE(saves.Questions.empty());
  EXPECT_EQ(saves.Questions.back().Kind, binx::win32::PlotPrompts::Export::Text);
  EXPECT_EQ(saves.Questions.back().FileName, L"out_report.txt");
  EXPECT_EQ(FileText(report), WithCrLfEnds(binx::app::RewriteReportText(*Form->Model().LastSaveReport(), ".")));

  Open(BuildFile(8, {Identified(Osl({100, 200}, 1, kDeadTime))}));
  EXPECT_FALSE(IsWindowEnabled(Control("btnSaveReport")));
}

// Where the first frame goes for a work area around the main window's frame O (screen pixels)
// and the size asked for P at the window's density.
struct PlaceCase {
  const char* Name;
  // The work area's left, top, right and bottom from O's and P's.
  std::function<RECT(const RECT& owner, SIZE preferred)> WorkArea;
  bool FullSize;         // P fits
  bool Beside;           // clear of O
  bool ClearOfControls;  // clear of every control of O's, as high as the room below them
};

void PrintTo(const PlaceCase& row, std::ostream* out) { *out << row.Name; }

const PlaceCase kPlaceCases[] = {
    {"RoomOnTheRight",
     [](const RECT& o, SIZE p) { return RECT{o.left - 4, o.top - 4, o.right + 8 + p.cx + 20, o.top + p.cy + 40}; },
     true, true, true},
    {"RoomOnlyOnTheLeft",
     [](const RECT& o, SIZE p) { return RECT{o.left - 8 - p.cx - 20, o.top - 4, o.right + 4, o.top + p.cy + 40}; },
     true, true, true},
    // A small screen, 1366 × 600 at 96 dpi, the main window at its left: narrowed beside it.
    {"SmallScreen",
     [](const RECT& o, SIZE) {
       const UINT dpi = probe::ExpectedDpi();
       return RECT{o.left, o.top, o.left + probe::AtDpi(1366, dpi), o.top + probe::AtDpi(600, dpi)};
     },
     false, true, true},
    // 1024 × 600: no usable room beside it, so over it, below its controls.
    {"NoRoomBeside",
     [](const RECT& o, SIZE) {
       const UINT dpi = probe::ExpectedDpi();
       return RECT{o.left, o.top, o.left + probe::AtDpi(1024, dpi), o.top + probe::AtDpi(600, dpi)};
     },
     false, false, true},
    // A 1280 × 800 screen at 144 dpi (853 × 533 at 96), the main window at its corner.
    {"SmallScreenAt144Dpi",
     [](const RECT& o, SIZE) {
       const UINT dpi = probe::ExpectedDpi();
       return RECT{o.left, o.top, o.left + probe::AtDpi(853, dpi), o.top + probe::AtDpi(533, dpi)};
     },
     false, false, true},
    // 800 × 420: no room for a usable window beside the controls either, so over them.
    {"NoRoomBesideTheControls",
     [](const RECT& o, SIZE) {
       const UINT dpi = probe::ExpectedDpi();
       return RECT{o.left, o.top, o.left + probe::AtDpi(800, dpi), o.top + probe::AtDpi(420, dpi)};
     },
     false, false, false},
};

// Whether frame lies over a control of the main window's.
bool OverAControl(HWND mainWindow, const RECT& frame) {
  struct Search {
    RECT Frame;
    bool Found = false;
  } search{frame};
  EnumChildWindows(
      mainWindow,
      [](HWND child, LPARAM into) {
        auto& found = *reinterpret_cast<Search*>(into);
        RECT place{};
        RECT overlap{};
        if (IsWindowVisible(child) && GetWindowRect(child, &place) && IntersectRect(&overlap, &place, &found.Frame)) {
          found.Found = true;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

class RecordsPlaced : public RecordsWindow, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(RecordsPlaced, FirstBesideTheMainWindowWithinTheWorkArea) {
  const UINT dpi = probe::ExpectedDpi();
  ASSERT_EQ(GetDpiForWindow(Records().Handle()), dpi);
  RECT owner{};
  GetWindowRect(Form->Handle(), &owner);
  const SIZE preferred{probe::AtDpi(780, dpi), probe::AtDpi(640, dpi)};
  const RECT work = GetParam().WorkArea(owner, preferred);
  Records().PlaceBesideOwner(work);
  RECT frame{};
  GetWindowRect(Records().Handle(), &frame);
  EXPECT_GE(frame.left, work.left);
  EXPECT_GE(frame.top, work.top);
  EXPECT_LE(frame.right, work.right);
  EXPECT_LE(frame.bottom, work.bottom);
  RECT overlap{};
  EXPECT_EQ(IntersectRect(&overlap, &frame, &owner) == FALSE, GetParam().Beside) << frame.left << "," << frame.top;
  EXPECT_EQ(OverAControl(Form->Handle(), frame), !GetParam().ClearOfControls);
  if (GetParam().FullSize) {
    EXPECT_EQ(frame.right - frame.left, preferred.cx);
    EXPECT_EQ(frame.bottom - frame.top, preferred.cy);
  } else if (GetParam().Beside || !GetParam().ClearOfControls) {
    EXPECT_EQ(frame.bottom - frame.top, work.bottom - work.top);
    EXPECT_LE(frame.right - frame.left, preferred.cx);
  } else {
    // Below the controls, down to the bottom of the work area, as wide as it asks for.
    RECT controls{};
    GetWindowRect(Form->Control("grpOutput"), &controls);
    EXPECT_EQ(frame.bottom, work.bottom);
    EXPECT_NEAR(frame.top - controls.bottom, probe::AtDpi(8, dpi), 2);
    EXPECT_EQ(frame.right - frame.left, std::min(preferred.cx, work.right - work.left));
  }
  // The table and the plot share the client area below the lines above them.
  const RECT table = probe::PlaceInParent(Table());
  const RECT plot = probe::PlaceInParent(Control("pltCounts"));
  const SIZE client = probe::ClientSize(Records().Handle());
  EXPECT_GT(table.bottom - table.top, 0);
  EXPECT_LE(table.bottom, plot.top);
  EXPECT_LE(plot.bottom, client.cy);
  EXPECT_LE(table.right, client.cx);
}

INSTANTIATE_TEST_SUITE_P(WorkAreas, RecordsPlaced, ::testing::ValuesIn(kPlaceCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(RecordsWindow, FirstShownBesideTheMainWindowOnItsMonitor) {
  RECT frame{};
  GetWindowRect(Records().Handle(), &frame);
  RECT owner{};
  GetWindowRect(Form->Handle(), &owner);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(Form->Handle(), MONITOR_DEFAULTTONEAREST), &monitor);
  RECT inside{};
  IntersectRect(&inside, &frame, &monitor.rcWork);
  EXPECT_TRUE(EqualRect(&inside, &frame));
  // 8 device-independent pixels to its right.
  EXPECT_NEAR(frame.left - owner.right, probe::AtDpi(8, probe::ExpectedDpi()), 1);
}

TEST_F(RecordsWindow, PlotsTheSelectedGlowCurveAgainstTemperatureWithTheOutputSettings) {
  Select({6}, 6);
  std::vector<std::string> lines = PlottedCsvLines();
  ASSERT_EQ(lines.size(), 104U);
  EXPECT_EQ(lines[1], "# record: 7");
  EXPECT_EQ(lines[2], "# output: uncorrected");
  EXPECT_EQ(lines[3], "channel,temperature (°C),stored,saved");
  EXPECT_THAT(lines[4], StartsWith("1,21,"));
  // Every change of the Output settings passes on.
  SendMessageW(Form->Control("chkDTenabledOut"), BM_CLICK, 0, 0);
  SendMessageW(Form->Control("edtDT_Out"), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"24.7"));
  Pump();
  lines = PlottedCsvLines();
  ASSERT_EQ(lines.size(), 104U);
  EXPECT_EQ(lines[2], "# output: corrected with 24.7 ns");
}

// The compared dead time is typed in the window and passed to its model as text.
TEST_F(RecordsWindow, AComparedDeadTimeAddsTheRecordAsUncorrectedAndCorrectedWithIt) {
  Select({6}, 6);
  SendMessageW(Form->Control("chkDTenabledOut"), BM_CLICK, 0, 0);
  SendMessageW(Form->Control("edtDT_Out"), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"24.7"));
  Pump();
  const HWND compare = Records().Control("edtCompare");
  EXPECT_EQ(GetWindowTextLengthW(compare), 0);
  EXPECT_THAT(Records().CountPlot().LegendNames(), Not(Contains("as uncorrected")));
  SendMessageW(compare, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"30"));
  Pump();
  EXPECT_THAT(Records().CountPlot().LegendNames(),
              IsSupersetOf({"as stored", "as saved with 24.7 ns", "as uncorrected", "as corrected with 30 ns"}));
  SendMessageW(compare, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
  Pump();
  EXPECT_THAT(Records().CountPlot().LegendNames(), Not(Contains("as uncorrected")));
}

}  // namespace
