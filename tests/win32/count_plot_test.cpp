#include "window_probe.h"

#include "win32/count_plot.h"
#include "win32/locale_separator.h"

#include "app/axis_ticks.h"
#include "app/opened_file.h"
#include "app/overlay_content.h"
#include "app/plot_export.h"
#include "app/record_counts.h"
#include "app/records_view_content.h"
#include "app/windows_text.h"
#include "core/dead_time_rewrite.h"
#include "core/file_image.h"
#include "core/little_endian.h"
#include "tests/support/record_builder.h"

#include <commctrl.h>
#include <wincodec.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using binx::app::AxisTick;
using binx::app::OverlayContent;
using binx::app::RecordCounts;
using binx::app::Utf8FromWide;
using binx::app::WideFromUtf8;
using binx::testing::BuildFile;
using binx::testing::Curve;
using binx::testing::Osl;
using binx::testing::RecordFields;
using binx::win32::PlotPrompts;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::Gt;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Lt;
using ::testing::SizeIs;
using ::testing::StartsWith;

constexpr double kDeadTimeNs = 24.7;

std::vector<std::uint8_t> FileOf(const std::vector<RecordFields>& records) { return BuildFile(8, records); }

// The counts of each record of a file as the records view reads them, saved with outputNs
// (none: uncorrected), each with its number.
std::vector<std::pair<std::int64_t, RecordCounts>> CountsOf(const std::vector<RecordFields>& records,
                                                            std::optional<double> outputNs) {
  const binx::app::OpenedFile file{"run.binx", 8, binx::FileImage::FromBytes(FileOf(records)), {}};
  const binx::app::RecordListing listing = binx::app::ListRecords(file);
  std::vector<std::pair<std::int64_t, RecordCounts>> counts;
  for (const binx::app::ListedRecord& record : listing.Records) {
    counts.emplace_back(record.Report.Number,
                        binx::app::ReadRecordCounts(file, record.Report, outputNs.has_value(),
                                                    static_cast<binx::Extended>(outputNs.value_or(0.0))));
  }
  return counts;
}

OverlayContent ContentOf(std::vector<std::pair<std::int64_t, RecordCounts>> counts, std::optional<double> outputNs) {
  const std::optional<double> seconds = outputNs ? std::optional<double>(*outputNs * 1e-9) : std::nullopt;
  const std::optional<binx::Extended> legendNs =
      outputNs ? std::optional<binx::Extended>(static_cast<binx::Extended>(*outputNs)) : std::nullopt;
  const std::string separator = binx::win32::UserDecimalSeparator();
  return binx::app::MakeOverlayContent(std::move(counts), seconds, separator,
                                       binx::app::SavedLegend(outputNs.has_value(), legendNs, "."));
}

OverlayContent ContentOf(const std::vector<RecordFields>& records, std::optional<double> outputNs) {
  return ContentOf(CountsOf(records, outputNs), outputNs);
}

std::vector<std::string> Labels(const std::vector<AxisTick>& ticks) {
  std::vector<std::string> labels;
  for (const AxisTick& tick : ticks) labels.push_back(tick.Label);
  return labels;
}

// A count label's digits grouped as the user's locale groups them ("1,000" in English).
std::string Grouped(const std::string& label) {
  return binx::app::GroupDigits(label, binx::app::AxisGroupSeparator(binx::win32::UserDecimalSeparator(),
                                                                      binx::win32::UserThousandsSeparator()));
}

std::vector<std::string> Grouped(const std::vector<std::string>& labels) {
  std::vector<std::string> grouped;
  for (const std::string& label : labels) grouped.push_back(Grouped(label));
  return grouped;
}

// A decimal point as the user's locale writes it.
std::string Local(std::string text) {
  const std::string separator = binx::win32::UserDecimalSeparator();
  if (const std::size_t point = text.find('.'); point != std::string::npos) text.replace(point, 1, separator);
  return text;
}

// Pixels as 0xRRGGBB, row by row from the top.
struct Picture {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Pixels;

  [[nodiscard]] std::uint32_t At(int x, int y) const {
    return Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(x)] &
           0xffffff;
  }
  [[nodiscard]] int Count(std::uint32_t colour, const RECT& within) const {
    int count = 0;
    for (int y = std::max<LONG>(0, within.top); y < std::min<LONG>(Height, within.bottom); ++y) {
      for (int x = std::max<LONG>(0, within.left); x < std::min<LONG>(Width, within.right); ++x) {
        if (At(x, y) == colour) ++count;
      }
    }
    return count;
  }
};

// What the window draws of itself, into a 32-bit bitmap of its client size.
Picture Drawn(HWND window) {
  const SIZE size = probe::ClientSize(window);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = size.cx;
  info.bmiHeader.biHeight = -size.cy;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  HGDIOBJ before = SelectObject(dc, bitmap);
  SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  GdiFlush();
  Picture picture{size.cx, size.cy, {}};
  const auto* first = static_cast<const std::uint32_t*>(bits);
  picture.Pixels.assign(first, first + static_cast<std::size_t>(size.cx) * static_cast<std::size_t>(size.cy));
  SelectObject(dc, before);
  DeleteDC(dc);
  DeleteObject(bitmap);
  return picture;
}

// The text of the tool id of window in whichever of the thread's tooltip controls holds it.
std::wstring ToolText(HWND window, UINT_PTR id) {
  struct Search {
    HWND Window;
    UINT_PTR Id;
    std::wstring Text;
  } search{window, id, {}};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND candidate, LPARAM found) {
        auto& s = *reinterpret_cast<Search*>(found);
        if (probe::ClassName(candidate) != TOOLTIPS_CLASSW) return TRUE;
        wchar_t text[1024] = {};
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.hwnd = s.Window;
        tool.uId = s.Id;
        tool.lpszText = text;
        SendMessageW(candidate, TTM_GETTEXTW, 1024, reinterpret_cast<LPARAM>(&tool));
        s.Text = text;
        return s.Text.empty() ? TRUE : FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.Text;
}

// A PNG file read back through the system's codecs.
Picture Decoded(const std::filesystem::path& path) {
  Picture picture;
  IWICImagingFactory* factory = nullptr;
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  IWICBitmapSource* converted = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                 reinterpret_cast<void**>(&factory))) &&
      SUCCEEDED(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                                   &decoder)) &&
      SUCCEEDED(decoder->GetFrame(0, &frame)) &&
      SUCCEEDED(WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame, &converted))) {
    UINT width = 0;
    UINT height = 0;
    converted->GetSize(&width, &height);
    picture.Width = static_cast<int>(width);
    picture.Height = static_cast<int>(height);
    picture.Pixels.resize(static_cast<std::size_t>(width) * height);
    converted->CopyPixels(nullptr, width * 4, static_cast<UINT>(picture.Pixels.size() * 4),
                          reinterpret_cast<BYTE*>(picture.Pixels.data()));
  }
  for (IUnknown* object : std::initializer_list<IUnknown*>{converted, frame, decoder, factory}) {
    if (object != nullptr) object->Release();
  }
  return picture;
}

// Answers the plot's save dialogs from a script and records the boxes it shows.
class ScriptedPlotPrompts final : public PlotPrompts {
 public:
  struct Question {
    Export Kind;
    std::wstring Folder;
    std::wstring FileName;
  };
  struct Box {
    std::string Caption;
    std::string Text;
  };
  std::deque<std::optional<std::wstring>> Answers;
  std::vector<Question> Questions;
  std::vector<Box> Errors;

  std::optional<std::wstring> ChooseExportPath(HWND, Export kind, const std::wstring& folder,
                                               const std::wstring& fileName) override {
    Questions.push_back({kind, folder, fileName});
    if (Answers.empty()) return std::nullopt;
    std::optional<std::wstring> answer = Answers.front();
    Answers.pop_front();
    return answer;
  }
  void ShowError(HWND, const std::string& caption, const std::string& text) override {
    Errors.push_back({caption, text});
  }
};

// The plot in a plain top-level window of its own, filling its client area.
class CountPlotWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    static const ATOM hostClass = [] {
      WNDCLASSW windowClass{};
      windowClass.lpfnWndProc = DefWindowProcW;
      windowClass.hInstance = GetModuleHandleW(nullptr);
      windowClass.lpszClassName = L"CountPlotHost";
      return RegisterClassW(&windowClass);
    }();
    ASSERT_NE(hostClass, 0);
    Dpi = probe::ExpectedDpi();
    Host = CreateWindowExW(0, L"CountPlotHost", L"host", WS_POPUP | WS_VISIBLE, 0, 0, probe::AtDpi(900, Dpi),
                           probe::AtDpi(600, Dpi), nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(Host, nullptr);
    Plot = std::make_unique<TCountPlot>(Host, 101);
    const SIZE client = probe::ClientSize(Host);
    MoveWindow(Plot->Handle(), 0, 0, client.cx, client.cy, TRUE);
    Plot->SetPrompts(Prompts);
    CoInitialize(nullptr);
    Pump();
  }
  void TearDown() override {
    Plot.reset();
    if (Host != nullptr) DestroyWindow(Host);
    CoUninitialize();
  }

  void Pump() {
    probe::Pump([](MSG&) { return false; });
  }
  LRESULT Send(UINT message, WPARAM wParam, POINT at) {
    return SendMessageW(Plot->Handle(), message, wParam, MAKELPARAM(at.x, at.y));
  }
  void Click(const char* name) {
    SendMessageW(Plot->Control(name), BM_CLICK, 0, 0);
    Pump();
  }
  void Drag(POINT from, POINT to) {
    Send(WM_MOUSEMOVE, 0, from);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, from);
    Send(WM_MOUSEMOVE, MK_LBUTTON, {(from.x + to.x) / 2, (from.y + to.y) / 2});
    Send(WM_MOUSEMOVE, MK_LBUTTON, to);
    Send(WM_LBUTTONUP, 0, to);
    Pump();
  }
  // The pixel of x and y on the counts' axes as they stand.
  POINT At(double x, double y) const {
    const RECT frame = Plot->CountsFrame();
    const TCountPlot::ShownRange xs = Plot->XAxis().Range;
    const TCountPlot::ShownRange ys = Plot->CountAxis().Range;
    return {
        static_cast<LONG>(std::lround(frame.left + (x - xs.Low) / (xs.High - xs.Low) * (frame.right - frame.left))),
        static_cast<LONG>(std::lround(frame.bottom - (y - ys.Low) / (ys.High - ys.Low) * (frame.bottom - frame.top)))};
  }
  std::wstring Text(const char* name) const { return probe::Text(Plot->Control(name)); }

  UINT Dpi = 96;
  HWND Host = nullptr;
  std::unique_ptr<TCountPlot> Plot;
  ScriptedPlotPrompts Prompts;
};

// A glow curve of 50 channels of 10 °C over 0 .. 500 °C, rising to 5000 counts.
RecordFields GlowCurve() {
  std::vector<std::int32_t> counts;
  for (int i = 0; i < 50; ++i) counts.push_back((i + 1) * 100);
  return Curve(0, 0.0F, 500.0F, 5.0F, counts);
}

struct AxesCase {
  const char* Name;
  RecordFields Record;
  bool WithoutSaved;  // no dead time to save with: only the stored counts
  std::string XTitle;
  std::vector<std::string> XLabels;
  std::vector<std::string> LogLabels;
};

const AxesCase kAxesCases[] = {
    {"GlowCurveAgainstTemperature",
     GlowCurve(),
     false,
     "temperature (°C) at the centre of each channel",
     {"0", "100", "200", "300", "400", "500"},
     {"100", "1000", "10000"}},
    // A quarter of a second a channel: 0.125 .. 1.875 s.
    {"DecayAgainstTime",
     Osl({9000, 4000, 2000, 1000, 500, 250, 120, 60}),
     true,
     "time (s) at the centre of each channel",
     {"0", "0.5", "1", "1.5", "2"},
     {"10", "100", "1000", "10000"}},
};

void PrintTo(const AxesCase& row, std::ostream* out) { *out << row.Name; }

class CountPlotAxes : public CountPlotWindow, public ::testing::WithParamInterface<AxesCase> {};

TEST_P(CountPlotAxes, InTheUnitsOfTheRecordOnRoundTicksDrawnWhereTheyStand) {
  const AxesCase& row = GetParam();
  std::vector<std::pair<std::int64_t, RecordCounts>> counts = CountsOf({row.Record}, kDeadTimeNs);
  if (row.WithoutSaved) counts.front().second.Saved.clear();
  Plot->Plot(ContentOf(std::move(counts), kDeadTimeNs), L"");
  Pump();

  const TCountPlot::ShownAxis x = Plot->XAxis();
  EXPECT_TRUE(x.Shown);
  EXPECT_EQ(x.Title, row.XTitle);
  std::vector<std::string> expected;
  for (const std::string& label : row.XLabels) expected.push_back(Local(label));
  EXPECT_THAT(Labels(x.Ticks), ElementsAreArray(expected));
  EXPECT_EQ(Plot->CountAxis().Title, "counts");
  // Each tick's mark stands below the frame at its value.
  const Picture picture = Drawn(Plot->Handle());
  const RECT frame = Plot->CountsFrame();
  const std::uint32_t window = GetSysColor(COLOR_WINDOW);
  const std::uint32_t background = (GetRValue(window) << 16) | (GetGValue(window) << 8) | GetBValue(window);
  for (const AxisTick& tick : x.Ticks) {
    SCOPED_TRACE(tick.Label);
    EXPECT_NE(picture.At(At(tick.Value, 0.0).x, frame.bottom + probe::AtDpi(2, Dpi)), background);
  }
  // The change per channel below the counts, only where there are saved counts.
  EXPECT_EQ(Plot->ChangeAxis().Shown, !row.WithoutSaved);
  EXPECT_EQ(Plot->ChangeFrame().bottom > Plot->ChangeFrame().top, !row.WithoutSaved);
  const SIZE client = probe::ClientSize(Plot->Handle());
  if (row.WithoutSaved) {
    EXPECT_EQ(Plot->CountsArea().bottom, client.cy);
  } else {
    EXPECT_THAT(Plot->CountsArea().bottom, Lt(client.cy * 4 / 5));
    EXPECT_EQ(Plot->ChangeAxis().Title, "saved / stored");
  }

  Click("chkLogCounts");
  EXPECT_EQ(Plot->CountAxis().Title, "counts (log, > 0 only)");
  EXPECT_THAT(Labels(Plot->CountAxis().Ticks), ElementsAreArray(Grouped(row.LogLabels)));

  Plot->Clear(L"Select a record to plot its counts.");
  EXPECT_FALSE(Plot->XAxis().Shown);
  EXPECT_EQ(Text("lblPlotNote"), L"Select a record to plot its counts.");
  for (const char* button : {"btnResetZoom", "btnExportPlot", "btnExportCsv"}) {
    EXPECT_FALSE(IsWindowEnabled(Plot->Control(button))) << button;
  }
}

INSTANTIATE_TEST_SUITE_P(Records, CountPlotAxes, ::testing::ValuesIn(kAxesCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(CountPlotWindow, ControlsBesideThePlotAsTheQtPlotHasThem) {
  Plot->Plot(ContentOf({GlowCurve()}, kDeadTimeNs), L"");
  EXPECT_EQ(Text("chkLogCounts"), L"Logarithmic count axis");
  EXPECT_EQ(Text("btnResetZoom"), L"Reset zoom");
  EXPECT_EQ(Text("btnExportPlot"), L"Save plot\u2026");
  EXPECT_EQ(Text("btnExportCsv"), L"Save channels\u2026");
  EXPECT_THAT(Text("lblLargestChange"), StartsWith(L"Largest change: "));
  for (const char* button : {"btnResetZoom", "btnExportPlot", "btnExportCsv"}) {
    EXPECT_TRUE(IsWindowEnabled(Plot->Control(button))) << button;
  }
  EXPECT_EQ(ToolText(Plot->Handle(), reinterpret_cast<UINT_PTR>(Plot->Control("btnResetZoom"))),
            L"Drag a rectangle over the counts to zoom in");
  // The column beside the plot is 200 pixels wide at 96 dpi, at the window's density.
  for (const char* control : {"chkLogCounts", "btnResetZoom", "btnExportPlot", "btnExportCsv", "lblReadout"}) {
    const RECT place = probe::PlaceInParent(Plot->Control(control));
    EXPECT_EQ(place.right - place.left, probe::AtDpi(200, Dpi)) << control;
    EXPECT_THAT(place.left, Gt(Plot->CountsArea().right)) << control;
  }
}

TEST_F(CountPlotWindow, TwoRecordsOverlaidEachInItsColourAndNamedInTheLegend) {
  RecordFields second = GlowCurve();
  for (std::int32_t& c : second.Counts) c = 6000 - c;
  const OverlayContent content = ContentOf({GlowCurve(), second}, kDeadTimeNs);
  ASSERT_THAT(content.Records, SizeIs(2));
  Plot->Plot(content, L"");
  Pump();
  // Each record named once, in its colour; the widths say once which curve is which.
  EXPECT_THAT(Plot->LegendNames(),
              ElementsAre("record 1", "record 2", "thin line: as stored", "wide line: as saved with 24.7 ns"));
  const Picture picture = Drawn(Plot->Handle());
  for (const binx::app::OverlaidRecord& record : content.Records) {
    EXPECT_THAT(picture.Count(record.Stored.Colour, Plot->CountsFrame()), Gt(20)) << record.Number;
  }
  // The read-out names each record's channel there, a line each.
  Send(WM_MOUSEMOVE, 0, At(255.0, 1000.0));
  const std::wstring readout = Text("lblReadout");
  EXPECT_THAT(readout, StartsWith(L"record 1, channel 26 at 255 °C: stored 2600, saved "));
  EXPECT_THAT(readout, HasSubstr(L"\r\nrecord 2, channel 26 at 255 °C: stored 3400, saved "));
}

TEST_F(CountPlotWindow, TheStoredCurveStaysInSightWhereItEqualsTheSaved) {
  // Uncorrected and never corrected: saved and stored are the same counts.
  const OverlayContent content = ContentOf({GlowCurve()}, std::nullopt);
  ASSERT_EQ(content.Records.at(0).Counts.Saved, content.Records.at(0).Counts.Stored);
  ASSERT_NE(content.Records[0].Stored.Colour, content.Records[0].Saved.Colour);
  Plot->Plot(content, L"");
  const Picture picture = Drawn(Plot->Handle());
  const int stored = picture.Count(content.Records[0].Stored.Colour, Plot->CountsFrame());
  const int saved = picture.Count(content.Records[0].Saved.Colour, Plot->CountsFrame());
  // The thin stored line runs along the middle of the wide saved one, whose colour borders it.
  ASSERT_THAT(content.Records[0].Stored.Width, Lt(content.Records[0].Saved.Width));
  EXPECT_THAT(saved, Gt(20));
  EXPECT_THAT(stored, Gt(saved / 8));
}

TEST_F(CountPlotWindow, ARubberBandZoomsInOnRoundTicksAndARightClickOrResetZoomGoesBack) {
  Plot->Plot(ContentOf({GlowCurve()}, kDeadTimeNs), L"");
  Pump();
  const TCountPlot::ShownAxis fullX = Plot->XAxis();
  const TCountPlot::ShownAxis fullY = Plot->CountAxis();
  const std::vector<std::string> fullLabels = Labels(fullX.Ticks);

  Drag(At(105.0, 3000.0), At(195.0, 1000.0));
  const TCountPlot::ShownAxis zoomed = Plot->XAxis();
  EXPECT_NEAR(zoomed.Range.Low, 105.0, 2.0);
  EXPECT_NEAR(zoomed.Range.High, 195.0, 2.0);
  // NiceScale over about 105 .. 195 steps by 20.
  EXPECT_THAT(Labels(zoomed.Ticks), ElementsAre("120", "140", "160", "180"));
  EXPECT_NEAR(Plot->CountAxis().Range.Low, 1000.0, 30.0);
  EXPECT_NEAR(Plot->CountAxis().Range.High, 3000.0, 30.0);
  EXPECT_THAT(Labels(Plot->CountAxis().Ticks), ElementsAreArray(Grouped({"1000", "1500", "2000", "2500", "3000"})));
  // The curve is drawn again in the zoomed frame.
  const binx::app::CurveStyle stored = ContentOf({GlowCurve()}, kDeadTimeNs).Records.at(0).Stored;
  EXPECT_THAT(Drawn(Plot->Handle()).Count(stored.Colour, Plot->CountsFrame()), Gt(10));

  Drag(At(120.0, 2500.0), At(160.0, 1500.0));
  EXPECT_NEAR(Plot->XAxis().Range.High, 160.0, 2.0);
  Send(WM_RBUTTONDOWN, MK_RBUTTON, At(140.0, 2000.0));
  Send(WM_RBUTTONUP, 0, At(140.0, 2000.0));
  EXPECT_NEAR(Plot->XAxis().Range.Low, zoomed.Range.Low, 1e-9);
  EXPECT_NEAR(Plot->XAxis().Range.High, zoomed.Range.High, 1e-9);
  Send(WM_RBUTTONDOWN, MK_RBUTTON, At(140.0, 2000.0));
  Send(WM_RBUTTONUP, 0, At(140.0, 2000.0));
  EXPECT_EQ(Plot->XAxis().Range.Low, fullX.Range.Low);
  EXPECT_EQ(Plot->XAxis().Range.High, fullX.Range.High);
  EXPECT_THAT(Labels(Plot->XAxis().Ticks), ElementsAreArray(fullLabels));

  Drag(At(105.0, 3000.0), At(195.0, 1000.0));
  Drag(At(120.0, 2500.0), At(160.0, 1500.0));
  Click("btnResetZoom");
  EXPECT_EQ(Plot->XAxis().Range.Low, fullX.Range.Low);
  EXPECT_EQ(Plot->XAxis().Range.High, fullX.Range.High);
  EXPECT_EQ(Plot->CountAxis().Range.High, fullY.Range.High);
  EXPECT_THAT(Labels(Plot->XAxis().Ticks), ElementsAreArray(fullLabels));
  EXPECT_THAT(Labels(Plot->CountAxis().Ticks), ElementsAreArray(Labels(fullY.Ticks)));
}

TEST_F(CountPlotWindow, ANewlyPlottedRecordIsShownAtItsFullRangeAfterAZoomOfThePreviousOne) {
  Plot->Plot(ContentOf({GlowCurve()}, kDeadTimeNs), L"");
  Pump();
  Drag(At(105.0, 3000.0), At(195.0, 1000.0));
  ASSERT_NEAR(Plot->XAxis().Range.High, 195.0, 2.0);

  // A decay of 0 .. 2 s, which the glow curve's zoom of 105 .. 195 °C would leave out of sight.
  const OverlayContent decay = ContentOf({Osl({9000, 4000, 2000, 1000, 500, 250, 120, 60})}, std::nullopt);
  Plot->Plot(decay, L"");
  Pump();
  const auto full = [&] {
    EXPECT_EQ(Plot->XAxis().Range.Low, decay.XScale.Low);
    EXPECT_EQ(Plot->XAxis().Range.High, decay.XScale.High);
    EXPECT_EQ(Plot->CountAxis().Range.Low, decay.CountScale.Low);
    EXPECT_EQ(Plot->CountAxis().Range.High, decay.CountScale.High);
    EXPECT_THAT(Labels(Plot->XAxis().Ticks), ElementsAre("0", Local("0.5"), "1", Local("1.5"), "2"));
  };
  full();
  EXPECT_THAT(Drawn(Plot->Handle()).Count(decay.Records.at(0).Stored.Colour, Plot->CountsFrame()), Gt(10));
  // The glow curve's zoom is not there to go back to.
  Send(WM_RBUTTONDOWN, MK_RBUTTON, At(1.0, 1000.0));
  Send(WM_RBUTTONUP, 0, At(1.0, 1000.0));
  full();
}

TEST_F(CountPlotWindow, EachCurveNormalisedAsChosenBesideThePlot) {
  RecordFields dim = GlowCurve();
  for (std::int32_t& c : dim.Counts) c /= 10;
  Plot->Plot(ContentOf({GlowCurve(), dim}, kDeadTimeNs), L"");
  ASSERT_EQ(probe::Text(Plot->Control("lblNormalise")), L"Counts shown:");
  const HWND choice = Plot->Control("cboNormalise");
  const struct {
    int Choice;
    const char* Title;
  } rows[] = {{1, "counts / first channel"}, {2, "counts / largest count"}, {0, "counts"}};
  for (const auto& row : rows) {
    SendMessageW(choice, CB_SETCURSEL, static_cast<WPARAM>(row.Choice), 0);
    SendMessageW(Plot->Handle(), WM_COMMAND, MAKEWPARAM(0, CBN_SELCHANGE), reinterpret_cast<LPARAM>(choice));
    EXPECT_EQ(Plot->CountAxis().Title, row.Title);
  }
  // Over its largest count, the bright curve and the dim one share one scale up to 1.
  SendMessageW(choice, CB_SETCURSEL, 2, 0);
  SendMessageW(Plot->Handle(), WM_COMMAND, MAKEWPARAM(0, CBN_SELCHANGE), reinterpret_cast<LPARAM>(choice));
  EXPECT_EQ(Plot->CountAxis().Range.High, 1.0);
}

TEST_F(CountPlotWindow, TheReadoutNamesTheChannelUnderThePointerUntilItLeaves) {
  Plot->Plot(ContentOf({GlowCurve()}, std::nullopt), L"");
  Pump();
  // Channel 26 spans 250 .. 260 °C.
  Send(WM_MOUSEMOVE, 0, At(255.0, 1000.0));
  EXPECT_EQ(Text("lblReadout"), L"channel 26 at 255 °C: stored 2600, saved 2600");
  Send(WM_MOUSELEAVE, 0, {0, 0});
  EXPECT_EQ(Text("lblReadout"), L"");
}

TEST_F(CountPlotWindow, AMarkTellsItsReasonOnHovering) {
  // 0.25 s a channel at 100 ns: 2,600,000 counts load the correction past 1, 1,300,000 past 0.5.
  const OverlayContent content =
      ContentOf({Curve(1, 0.0F, 2.0F, 1.0F, {10, 2600000, 30, 30, 30, 1300000, 30, 30})}, 100.0);
  ASSERT_THAT(content.Records.at(0).Content.Marks, SizeIs(2));
  Plot->Plot(content, L"");
  Pump();
  // The save fails on the channel beyond 32 bits: no saved counts, only the marks' reasons.
  EXPECT_THAT(Plot->LegendNames(), ElementsAre("as stored", "near the limit", "correction fails"));
  const binx::app::ChannelMark& fails = content.Records[0].Content.Marks[0];
  const POINT mark = At(content.Records[0].Content.Abscissa.At(fails.Channel), fails.Stored);
  EXPECT_THAT(Drawn(Plot->Handle()).Count(0xc00000, {mark.x - 2, mark.y - 2, mark.x + 3, mark.y + 3}), Gt(10));
  EXPECT_EQ(Plot->MarkTip(), L"");
  Send(WM_MOUSEMOVE, 0, {mark.x + 1, mark.y - 1});
  EXPECT_EQ(Utf8FromWide(Plot->MarkTip()), binx::app::MarkText(fails));
  EXPECT_THAT(Utf8FromWide(Plot->MarkTip()), StartsWith("channel 2: "));
  Send(WM_MOUSELEAVE, 0, {0, 0});
  EXPECT_EQ(Plot->MarkTip(), L"");

  // Zoomed in on channels 5 .. 8, away from the failing channel: the mark there tells its own.
  const binx::app::ChannelMark& doubles = content.Records[0].Content.Marks[1];
  Drag(At(1.1, 2000000.0), At(1.9, 0.0));
  const POINT zoomed = At(content.Records[0].Content.Abscissa.At(doubles.Channel), doubles.Stored);
  Send(WM_MOUSEMOVE, 0, zoomed);
  EXPECT_EQ(Utf8FromWide(Plot->MarkTip()), binx::app::MarkText(doubles));
  EXPECT_THAT(Utf8FromWide(Plot->MarkTip()), StartsWith("channel 6: "));
}

// The resolution a PNG file states, in dots per inch; 0 when it cannot be read.
double ResolutionOf(const std::filesystem::path& path) {
  double dpiX = 0.0;
  double dpiY = 0.0;
  IWICImagingFactory* factory = nullptr;
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                 reinterpret_cast<void**>(&factory))) &&
      SUCCEEDED(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                                   &decoder)) &&
      SUCCEEDED(decoder->GetFrame(0, &frame))) {
    frame->GetResolution(&dpiX, &dpiY);
  }
  for (IUnknown* object : std::initializer_list<IUnknown*>{frame, decoder, factory}) {
    if (object != nullptr) object->Release();
  }
  return dpiX == dpiY ? dpiX : 0.0;
}

// The first row from the top that holds colour, -1 for none.
int FirstRowOf(const Picture& picture, std::uint32_t colour) {
  for (int y = 0; y < picture.Height; ++y) {
    if (picture.Count(colour, {0, y, picture.Width, y + 1}) > 0) return y;
  }
  return -1;
}

struct PictureCase {
  const char* Name;
  int Choice;  // in the list beside the plot
  int Width;   // 0: the plot's size as shown
  int Height;
  double Dpi;  // 0: the window's
};

const PictureCase kPictureCases[] = {
    {"AsShown", 0, 0, 0, 0},
    {"Screen", 1, 1200, 800, 96},
    {"Print", 3, 3000, 2000, 300},
};

void PrintTo(const PictureCase& row, std::ostream* out) { *out << row.Name; }

class CountPlotPicture : public CountPlotWindow, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(CountPlotPicture, SavedAtTheChosenSizeAndResolutionWithItsTitleLineAndTheChangeView) {
  const PictureCase& row = GetParam();
  const OverlayContent content = ContentOf({GlowCurve()}, kDeadTimeNs);
  Plot->Plot(content, L"");
  Plot->SetExportSource({"Z:\\data\\run.binx", 1, true, kDeadTimeNs});
  Pump();
  ASSERT_EQ(SendMessageW(Plot->Control("cboPictureSize"), CB_GETCOUNT, 0, 0), 4);
  ASSERT_EQ(probe::Text(Plot->Control("lblPictureSize")), L"Picture size:");
  SendMessageW(Plot->Control("cboPictureSize"), CB_SETCURSEL, static_cast<WPARAM>(row.Choice), 0);
  const probe::TempFolder folder;
  const std::filesystem::path path = folder.Path() / L"plot.png";
  Prompts.Answers.push_back(path.wstring());
  Click("btnExportPlot");
  ASSERT_THAT(Prompts.Questions, SizeIs(1));
  EXPECT_EQ(Prompts.Questions[0].Kind, PlotPrompts::Export::Png);
  EXPECT_EQ(Prompts.Questions[0].FileName, L"run_record1_24.7ns.png");
  EXPECT_EQ(Prompts.Questions[0].Folder, L"Z:\\data");
  EXPECT_THAT(Prompts.Errors, IsEmpty());

  const Picture png = Decoded(path);
  const SIZE client = probe::ClientSize(Plot->Handle());
  // As shown: the plot's part of the window, left of the column of controls.
  const RECT area = Plot->CountsArea();
  EXPECT_EQ(png.Width, row.Width != 0 ? row.Width : area.right - area.left);
  EXPECT_EQ(png.Height, row.Height != 0 ? row.Height : client.cy);
  // PNG states whole pixels per metre: 96 dpi is 3780 of them, 96.012 dpi.
  EXPECT_NEAR(ResolutionOf(path), row.Dpi != 0 ? row.Dpi : static_cast<double>(Dpi), 0.05);
  const std::uint32_t stored = content.Records[0].Stored.Colour;
  const std::uint32_t saved = content.Records[0].Saved.Colour;
  EXPECT_THAT(png.Count(stored, {0, png.Height / 5, png.Width, png.Height * 3 / 5}), Gt(20));
  // The change view, in the saved curve's colour, at the picture's foot.
  EXPECT_THAT(png.Count(saved, {0, png.Height * 4 / 5, png.Width, png.Height}), Gt(20));
  // The title line above the legend: the legend's first sample lower than on screen, below
  // a line of text.
  const double scale = (row.Dpi != 0 ? row.Dpi : Dpi) / static_cast<double>(Dpi);
  const int shown = FirstRowOf(Drawn(Plot->Handle()), stored);
  const int exported = FirstRowOf(png, stored);
  ASSERT_THAT(shown, Gt(0));
  EXPECT_THAT(exported, Gt(static_cast<int>((shown + probe::AtDpi(10, Dpi)) * scale)));
  EXPECT_THAT(png.Count(0x000000, {0, 0, png.Width, exported - 1}), Gt(20));
}

INSTANTIATE_TEST_SUITE_P(Choices, CountPlotPicture, ::testing::ValuesIn(kPictureCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(CountPlotWindow, APictureOfAnySizeAndDensityHoldsTheWholePlot) {
  Plot->Plot(ContentOf({GlowCurve(), GlowCurve()}, kDeadTimeNs), L"");
  Plot->SetExportSource({"run.binx", 1, true, kDeadTimeNs});
  const probe::TempFolder folder;
  const std::filesystem::path path = folder.Path() / L"small.png";
  // Too low for the legend, the counts and the change view: the picture grows, nothing is cut.
  ASSERT_TRUE(Plot->ExportPng(path.wstring(), {400, 120, 96}));
  const Picture png = Decoded(path);
  EXPECT_EQ(png.Width, 400);
  // At least the counts' least frame and the change view's.
  EXPECT_THAT(png.Height, Gt(240));
  EXPECT_NEAR(ResolutionOf(path), 96.0, 0.05);
  EXPECT_FALSE(Plot->ExportPng(path.wstring(), {10, -5, 96}));
}

// The counts of the saved column of a CSV export, in channel order.
std::vector<std::int32_t> SavedColumn(const std::string& csv) {
  std::vector<std::int32_t> saved;
  std::istringstream lines(csv);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#' || line[0] < '0' || line[0] > '9') continue;
    std::istringstream fields(line);
    std::string field;
    for (int column = 0; column < 4 && std::getline(fields, field, ','); ++column) {
      if (column == 3) saved.push_back(std::stoi(field));
    }
  }
  return saved;
}

TEST_F(CountPlotWindow, ExportsTheChannelsAsTheWholeFileRewriteWritesThem) {
  const RecordFields record = Curve(1, 0.0F, 1.0F, 1.0F, {1000, 40000, 0, 7, 250000});
  const OverlayContent content = ContentOf({record}, kDeadTimeNs);
  const binx::app::ExportSource source{"run.binx", 1, true, kDeadTimeNs};
  Plot->Plot(content, L"");
  Plot->SetExportSource(source);
  const probe::TempFolder folder;
  const std::filesystem::path path = folder.Path() / L"channels.csv";
  Prompts.Answers.push_back(path.wstring());
  Click("btnExportCsv");
  ASSERT_THAT(Prompts.Questions, SizeIs(1));
  EXPECT_EQ(Prompts.Questions[0].Kind, PlotPrompts::Export::Csv);
  EXPECT_EQ(Prompts.Questions[0].FileName, L"run_record1_24.7ns.csv");
  EXPECT_THAT(Prompts.Errors, IsEmpty());

  const std::vector<std::uint8_t> bytes = probe::ReadAll(path);
  const std::string csv(bytes.begin(), bytes.end());
  EXPECT_EQ(csv, binx::app::CountsCsv(source, content.Records[0].Counts));
  binx::FileImage whole = binx::FileImage::FromBytes(FileOf({record}));
  binx::RewriteDeadTime(whole, 8, true, static_cast<binx::Extended>(kDeadTimeNs));
  std::vector<std::int32_t> rewritten;
  for (std::size_t i = 0; i < record.Counts.size(); ++i) {
    rewritten.push_back(binx::ReadI32LE(whole.Bytes().data() + binx::testing::HeaderSizeOf(8) + 4 * i));
  }
  EXPECT_NE(rewritten, record.Counts);
  EXPECT_THAT(SavedColumn(csv), ElementsAreArray(rewritten));
}

TEST_F(CountPlotWindow, AnExportThatCannotBeWrittenIsAnErrorBoxAndLeavesNothingBehind) {
  Plot->Plot(ContentOf({GlowCurve()}, kDeadTimeNs), L"");
  Plot->SetExportSource({"run.binx", 1, true, kDeadTimeNs});
  const probe::TempFolder folder;
  const std::filesystem::path taken = folder.Path() / L"taken";
  std::filesystem::create_directory(taken);
  for (const char* button : {"btnExportPlot", "btnExportCsv"}) {
    SCOPED_TRACE(button);
    Prompts.Errors.clear();
    Prompts.Answers.push_back(taken.wstring());
    Click(button);
    ASSERT_THAT(Prompts.Errors, SizeIs(1));
    EXPECT_EQ(Prompts.Errors[0].Caption, std::string(button) == "btnExportPlot" ? "Save plot" : "Save channels");
    EXPECT_THAT(Prompts.Errors[0].Text, StartsWith("Cannot create file \""));
    EXPECT_THAT(Prompts.Errors[0].Text, HasSubstr(Utf8FromWide(taken.wstring())));
    EXPECT_TRUE(std::filesystem::is_directory(taken));
    EXPECT_TRUE(std::filesystem::is_empty(taken));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), std::filesystem::directory_iterator()),
              1);
  }
  EXPECT_FALSE(Plot->ExportPng(taken.wstring()));
  EXPECT_FALSE(Plot->ExportCsv(taken.wstring()));
}

}  // namespace
