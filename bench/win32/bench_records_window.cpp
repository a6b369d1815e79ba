// Times the Windows records window as bench/bench_records_view.cpp and bench/bench_count_plot.cpp
// time the Linux one: showing the records of a 95 MiB version 8 file of 33,120 records until
// the window is painted (in file order, and sorted by dead time downwards; the listing of the
// headers alone beside it), and the plot of one TL record of 10^6 counts saved with 24.7 ns
// until it is painted; the scene of the first 10^5 of those counts, built and painted with
// GDI. Each is repeated and the median printed, in milliseconds from QueryPerformanceCounter.
//
//   bench_records_window [REPETITIONS]      (15 unless told)

#include "records_view_data.h"

#include "tests/support/record_builder.h"
#include "win32/count_plot.h"
#include "win32/records_window.h"

#include "app/opened_file.h"
#include "app/count_plot_content.h"
#include "app/overlay_content.h"
#include "app/plot_scene.h"
#include "app/record_counts.h"
#include "app/records_view_content.h"
#include "core/extended_float.h"
#include "core/file_image.h"

#include <commctrl.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <vector>

namespace {

constexpr std::int64_t kRecords = binx::bench::kViewRecords;

void Pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// Whatever is waiting, then whatever is invalid in window and its children painted now.
void PumpAndPaint(HWND window) {
  Pump();
  RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

double Now() {
  static const double perSecond = [] {
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(frequency.QuadPart);
  }();
  LARGE_INTEGER counter{};
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) / perSecond;
}

// untimed before each repetition, then timed; the median, fastest and slowest in ms.
void Report(const char* name, int repetitions, const std::function<void()>& untimed, const std::function<void()>& timed) {
  std::vector<double> times;
  for (int i = 0; i < repetitions; ++i) {
    untimed();
    const double start = Now();
    timed();
    times.push_back((Now() - start) * 1e3);
  }
  std::sort(times.begin(), times.end());
  std::printf("%-34s median %8.2f ms   fastest %8.2f   slowest %8.2f   (%d repetitions)\n", name,
              times[times.size() / 2], times.front(), times.back(), repetitions);
  std::fflush(stdout);
}

HWND MakeOwner(int width, int height) {
  const HWND owner = CreateWindowExW(0, WC_STATICW, L"owner", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, width,
                                     height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (owner == nullptr) throw std::runtime_error("no owner window");
  ShowWindow(owner, SW_SHOWNOACTIVATE);
  return owner;
}

void ClickTitle(TfrmRecords& records, int column) {
  NMLISTVIEW click{};
  click.hdr.hwndFrom = records.Control("tblRecords");
  click.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(click.hdr.hwndFrom));
  click.hdr.code = LVN_COLUMNCLICK;
  click.iItem = -1;
  click.iSubItem = column;
  SendMessageW(records.Handle(), WM_NOTIFY, click.hdr.idFrom, reinterpret_cast<LPARAM>(&click));
}

int Run(int repetitions) {
  const binx::ExtendedPrecisionScope precision;
  const binx::app::OpenedFile file = binx::bench::ManyRecordsFile("C:/bench-records.binx");
  const HWND owner = MakeOwner(704, 351);
  // The application layer's share of an opening, for reference: the listing of every header.
  Report("ListRecords95MiB", repetitions, [] {}, [&] { (void)binx::app::ListRecords(file); });
  {
    TfrmRecords records(owner, ".", ",");
    records.ShowInFront();
    PumpAndPaint(records.Handle());
    const HWND table = records.Control("tblRecords");
    for (const bool sorted : {false, true}) {
      if (sorted) {
        ClickTitle(records, binx::app::ColDeadTime);
        ClickTitle(records, binx::app::ColDeadTime);
      }
      Report(sorted ? "ShowRecordsOf95MiB/sorted:1" : "ShowRecordsOf95MiB/sorted:0", repetitions,
             [&] {
               records.ShowRecordsOf(nullptr, std::nullopt);
               PumpAndPaint(records.Handle());
             },
             [&] {
               records.ShowRecordsOf(&file, std::nullopt);
               PumpAndPaint(records.Handle());
             });
      if (SendMessageW(table, LVM_GETITEMCOUNT, 0, 0) != kRecords) {
        std::fprintf(stderr, "the table does not show every record\n");
        return 1;
      }
    }
  }

  const binx::app::RecordCounts counts = binx::bench::MillionCounts("C:/bench-count-plot.binx");
  if (counts.Saved.size() != static_cast<std::size_t>(binx::bench::kPlotCounts)) {
    std::fprintf(stderr, "no saved counts\n");
    return 1;
  }
  const std::string legend = binx::app::SavedLegend(true, 24.7L, ".");
  // The application layer's share of a plot, for reference: what the plot shows.
  Report("MakeOverlayContent1e6Counts", repetitions, [] {},
         [&] { (void)binx::app::MakeOverlayContent({{1, counts}}, 24.7e-9, ".", legend); });
  // The size the Linux benchmark gives its plot.
  const HWND parent = MakeOwner(1240, 760);
  {
    TCountPlot plot(parent, 1);
    MoveWindow(plot.Handle(), 0, 0, 1200, 700, TRUE);
    ShowWindow(plot.Handle(), SW_SHOWNA);
    PumpAndPaint(parent);
    Report("PlotAndPaint1e6Counts", repetitions,
           [&] {
             plot.Clear(L"");
             PumpAndPaint(parent);
           },
           [&] {
             plot.Plot(binx::app::MakeOverlayContent({{1, counts}}, 24.7e-9, ".", legend), L"");
             PumpAndPaint(parent);
           });
  }
  // The first 10^5 counts as a record of their own, as bench_count_plot's BM_ReplotScene has them.
  binx::app::RecordCounts first = counts;
  first.Stored.resize(100'000);
  first.Saved.resize(100'000);
  first.Header.PointCount = 100'000;
  {
    TCountPlot plot(parent, 1);
    MoveWindow(plot.Handle(), 0, 0, 1200, 700, TRUE);
    ShowWindow(plot.Handle(), SW_SHOWNA);
    PumpAndPaint(parent);
    HDC dc = GetDC(plot.Handle());
    binx::win32::WindowFont font(96);
    binx::win32::SceneFonts fonts(font.Handle(), 1.0);
    const binx::win32::GdiTextMeasure measure(dc, fonts);
    binx::app::SceneOptions options;
    options.Width = 1000;
    options.Height = 700;
    // The application layer's share: the overlay's content and the scene, as on Linux.
    Report("ReplotScene1e5Counts", repetitions, [] {}, [&] {
      const binx::app::OverlayContent content = binx::app::MakeOverlayContent({{1, first}}, 24.7e-9, ".", legend);
      (void)binx::app::BuildPlotScene(content, options, measure);
    });
    const binx::app::OverlayContent content = binx::app::MakeOverlayContent({{1, first}}, 24.7e-9, ".", legend);
    Report("MakeOverlayContent1e5Counts", repetitions, [] {},
           [&] { (void)binx::app::MakeOverlayContent({{1, first}}, 24.7e-9, ".", legend); });
    // Its parts, to tell where the content's time goes.
    std::vector<std::pair<std::int64_t, binx::app::RecordCounts>> input;
    Report("MakeOverlayContentOnly1e5Counts", repetitions, [&] { input = {{1, first}}; },
           [&] { (void)binx::app::MakeOverlayContent(std::move(input), 24.7e-9, ".", legend); });
    Report("MakePlotContent1e5Counts", repetitions, [] {},
           [&] { (void)binx::app::MakePlotContent(first, 24.7e-9, "."); });
    Report("MarkChannels1e5Counts", repetitions, [] {},
           [&] { (void)binx::app::MarkChannels(first, 24.7e-9, "."); });
    Report("ChangeRatios1e5Counts", repetitions, [] {},
           [&] { (void)binx::app::ChangeRatios(first.Stored, first.Saved); });
    Report("ExtentsOf1e5Counts", repetitions, [] {}, [&] {
      (void)binx::app::ExtentsOf(first, content.Records.front().Content.Abscissa,
                                 content.Records.front().Content.Change);
    });
    Report("CopyCounts1e5Counts", repetitions, [] {}, [&] { (void)binx::app::RecordCounts(first); });
    Report("SceneOnly1e5Counts", repetitions, [] {},
           [&] { (void)binx::app::BuildPlotScene(content, options, measure); });
    // GDI's share: the scene of the record painted into a bitmap of the window's size.
    const binx::app::PlotScene scene = binx::app::BuildPlotScene(content, options, measure);
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 1000, 700);
    const HGDIOBJ before = SelectObject(memory, bitmap);
    Report("PaintScene1e5Counts", repetitions, [] {}, [&] {
      binx::win32::PaintScene(memory, scene, fonts);
      GdiFlush();
    });
    // The same paint by kind of item: the curves, the text, and the rest (fills, frames, marks).
    const auto part = [&](int kind) {
      binx::app::PlotScene only = scene;
      std::erase_if(only.Items, [kind](const binx::app::SceneItem& item) {
        const int of = std::holds_alternative<binx::app::ScenePolyline>(item) ? 0
                       : std::holds_alternative<binx::app::SceneText>(item)   ? 1
                                                                              : 2;
        return of != kind;
      });
      return only;
    };
    const char* const partNames[] = {"PaintScene1e5Counts/curves", "PaintScene1e5Counts/text",
                                     "PaintScene1e5Counts/rest"};
    for (int kind = 0; kind < 3; ++kind) {
      const binx::app::PlotScene only = part(kind);
      Report(partNames[kind], repetitions, [] {}, [&] {
        binx::win32::PaintScene(memory, only, fonts);
        GdiFlush();
      });
    }
    SelectObject(memory, before);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(plot.Handle(), dc);
    // The whole replot in the window: content, scene and paint.
    Report("PlotAndPaint1e5Counts", repetitions,
           [&] {
             plot.Clear(L"");
             PumpAndPaint(parent);
           },
           [&] {
             plot.Plot(binx::app::MakeOverlayContent({{1, first}}, 24.7e-9, ".", legend), L"");
             PumpAndPaint(parent);
           });
  }
  DestroyWindow(parent);
  DestroyWindow(owner);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int repetitions = 15;
  if (argc == 2) repetitions = std::max(1, std::atoi(argv[1]));
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  try {
    return Run(repetitions);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_records_window: %s\n", error.what());
    return 1;
  }
}
