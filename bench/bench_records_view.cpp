// Times the records window: showing the records of a 95 MiB version 8 file of 33,120
// records with every column (target under 100 ms), working out what a save would change in
// each of them once per Output setting, and selecting a record of 10^5 counts until both of
// its curves are replotted and painted (target under 50 ms). Offscreen unless a display is set.

#include "records_view_data.h"

#include "tests/support/record_builder.h"
#include "ui/plot_canvas.h"
#include "ui/records_model.h"
#include "ui/records_window.h"

#include "app/opened_file.h"
#include "app/records_window_model.h"
#include "core/file_image.h"

#include <QApplication>
#include <QLabel>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <variant>
#include <vector>

namespace {

constexpr std::int64_t kRecords = binx::bench::kViewRecords;

// Argument: 0 in file order, 1 sorted by dead time, which sorts the rows anew for each file.
void BM_ShowRecordsOf95MiB(benchmark::State& state) {
  static const binx::app::OpenedFile file = binx::bench::ManyRecordsFile("/tmp/bench-records.binx");
  QWidget owner;
  TfrmRecords view(&owner);
  view.ShowInFront();
  QApplication::processEvents();
  auto* table = view.findChild<QTableView*>(QStringLiteral("tblRecords"));
  if (state.range(0) == 1) table->sortByColumn(RecordsModel::ColDeadTime, Qt::DescendingOrder);
  for (auto _ : state) {
    state.PauseTiming();
    view.ShowRecordsOf(nullptr, 0);
    view.repaint();
    state.ResumeTiming();
    // Each time a file of an open of its own. The save's figures follow in the window's idle
    // time; a first step of them may fall into the events processed here.
    view.ShowRecordsOf(&file, static_cast<std::uint64_t>(state.iterations()) + 1);
    // Laid out and painted once, as the user first sees it.
    QApplication::processEvents();
    view.repaint();
  }
  if (table->model()->rowCount() != kRecords) state.SkipWithError("the table does not show every record");
  state.counters["MiB"] = static_cast<double>(file.Image.Size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ShowRecordsOf95MiB)->ArgName("sorted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a save with 24.7 ns would change in each of the 33,120 records, worked out in the
// window's steps from start to end, as once per Output setting.
void BM_ImpactOf95MiB(benchmark::State& state) {
  static const binx::app::OpenedFile file = binx::bench::ManyRecordsFile("/tmp/bench-records.binx");
  binx::app::RecordsWindowModel model(".", ",");
  model.SetOutput({true, 24.7L, {}});
  std::uint64_t open = 0;
  for (auto _ : state) {
    state.PauseTiming();
    model.ShowFile(nullptr, 0, std::nullopt);
    state.ResumeTiming();
    model.ShowFile(&file, ++open, std::nullopt);
    while (model.ImpactPending()) (void)model.WorkOnImpact(std::chrono::milliseconds(15));
  }
  if (!model.Impact() || model.Impact()->Records.size() != static_cast<std::size_t>(kRecords)) {
    state.SkipWithError("the figures do not cover every record");
  }
  state.counters["MiB"] = static_cast<double>(file.Image.Size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ImpactOf95MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

// Two records of 10^5 counts over 100 s (1 ms per channel), selected in turn, each selection
// replotting both curves with a dead time of 24.7 ns and painting the window.
void BM_SelectRecordOf1e5Counts(benchmark::State& state) {
  binx::bench::CountSource source;
  std::vector<binx::testing::RecordFields> records;
  for (int i = 0; i < 2; ++i) {
    records.push_back(binx::bench::UncorrectedRecord(source, 100'000));
    records.back().RangeEnd = 100.0F;
  }
  const binx::app::OpenedFile file{"/tmp/bench-plot.binx", binx::bench::Version,
                                   binx::FileImage::FromBytes(binx::testing::BuildFile(binx::bench::Version, records)), {}};
  QWidget owner;
  TfrmRecords view(&owner);
  view.SetOutput({true, 24.7L, {}});
  view.ShowRecordsOf(&file, 1);
  view.ShowInFront();
  QApplication::processEvents();
  auto* table = view.findChild<QTableView*>(QStringLiteral("tblRecords"));
  auto* change = view.findChild<QLabel*>(QStringLiteral("lblLargestChange"));
  int row = 0;
  for (auto _ : state) {
    table->selectRow(row);
    QApplication::processEvents();
    view.repaint();
    row = 1 - row;
  }
  if (change->text().isEmpty()) state.SkipWithError("the plot shows no change");
  // How many points the first curve is drawn through at this width: the first line after the
  // clip to the counts' frame.
  const binx::app::PlotScene& scene = view.findChild<PlotCanvas*>(QStringLiteral("cnvPlot"))->Scene();
  bool clipped = false;
  for (const binx::app::SceneItem& item : scene.Items) {
    clipped = clipped || std::holds_alternative<binx::app::SceneClip>(item);
    if (const auto* line = std::get_if<binx::app::ScenePolyline>(&item); clipped && line != nullptr) {
      state.counters["points_drawn"] = static_cast<double>(line->Points.size());
      break;
    }
  }
  state.counters["plot_px"] = scene.CountsFrame.Width();
}
BENCHMARK(BM_SelectRecordOf1e5Counts)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("DISPLAY") == nullptr && std::getenv("QT_QPA_PLATFORM") == nullptr) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
