// Times the records view's plot of one record of 10^6 counts: what it shows, computed once
// (x scale, count and change scales, change per channel, marked channels), and the whole
// Plot until the widget is painted. Offscreen unless a display is set.

#include "records_view_data.h"

#include "tests/support/record_builder.h"
#include "ui/count_plot.h"

#include "app/count_plot_content.h"
#include "app/opened_file.h"
#include "app/record_counts.h"
#include "core/file_image.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {


void BM_PlotContentOf1e6Counts(benchmark::State& state) {
  const binx::app::RecordCounts counts = binx::bench::MillionCounts("/tmp/bench-count-plot.binx");
  if (counts.Saved.size() != static_cast<std::size_t>(binx::bench::kPlotCounts)) state.SkipWithError("no saved counts");
  for (auto _ : state) {
    benchmark::DoNotOptimize(binx::app::MakePlotContent(counts, 24.7e-9, "."));
  }
}
BENCHMARK(BM_PlotContentOf1e6Counts)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlotAndPaint1e6Counts(benchmark::State& state) {
  const binx::app::RecordCounts counts = binx::bench::MillionCounts("/tmp/bench-count-plot.binx");
  CountPlot plot;
  plot.resize(1200, 700);
  plot.show();
  QApplication::processEvents();
  for (auto _ : state) {
    plot.Plot(counts, 24.7e-9, QString());
    QApplication::processEvents();
    plot.repaint();
  }
}
BENCHMARK(BM_PlotAndPaint1e6Counts)->Unit(benchmark::kMillisecond)->UseRealTime();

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
