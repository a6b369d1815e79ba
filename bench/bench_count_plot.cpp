// Times the records view's plot of one record of 10^6 counts: what it shows, computed once
// (x scale, count and change scales, change per channel, marked channels), and the whole
// Plot until the widget is painted. Offscreen unless a display is set. And the scene every
// toolkit paints, built from a record of 10^5 and of 10^6 counts: a replot (the overlay's
// content and the scene) and the scene alone (a zoom or a resize).

#include "records_view_data.h"

#include "tests/support/record_builder.h"
#include "ui/count_plot.h"

#include "app/count_plot_content.h"
#include "app/overlay_content.h"
#include "app/plot_scene.h"
#include "app/opened_file.h"
#include "app/record_counts.h"
#include "core/file_image.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Widths as a UI font has them, about; the scene's time does not depend on them.
class AverageMeasure final : public binx::app::TextMeasure {
 public:
  double Width(std::string_view text, const binx::app::SceneFont& font) const override {
    return 6.5 * static_cast<double>(text.size()) * font.Scale;
  }
  double LineHeight(const binx::app::SceneFont& font) const override { return 15.0 * font.Scale; }
};

// The first channels of the TL record of 10^6 counts, as a record of their own.
binx::app::RecordCounts FirstCounts(std::size_t channels) {
  binx::app::RecordCounts counts = binx::bench::MillionCounts("/tmp/bench-count-plot.binx");
  counts.Stored.resize(channels);
  counts.Saved.resize(channels);
  counts.Header.PointCount = static_cast<std::int32_t>(channels);
  return counts;
}

binx::app::SceneOptions SceneAt1200x700() {
  binx::app::SceneOptions options;
  options.Width = 1200;
  options.Height = 700;
  return options;
}

void BM_ReplotScene(benchmark::State& state) {
  const binx::app::RecordCounts counts = FirstCounts(static_cast<std::size_t>(state.range(0)));
  const AverageMeasure measure;
  for (auto _ : state) {
    const binx::app::OverlayContent content =
        binx::app::MakeOverlayContent({{1, counts}}, 24.7e-9, ".", "as saved with 24.7 ns");
    benchmark::DoNotOptimize(binx::app::BuildPlotScene(content, SceneAt1200x700(), measure));
  }
}
BENCHMARK(BM_ReplotScene)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SceneOnly(benchmark::State& state) {
  const binx::app::OverlayContent content = binx::app::MakeOverlayContent(
      {{1, FirstCounts(static_cast<std::size_t>(state.range(0)))}}, 24.7e-9, ".", "as saved with 24.7 ns");
  const AverageMeasure measure;
  for (auto _ : state) {
    benchmark::DoNotOptimize(binx::app::BuildPlotScene(content, SceneAt1200x700(), measure));
  }
}
BENCHMARK(BM_SceneOnly)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();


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
