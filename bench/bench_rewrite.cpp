#include "bench_data.h"

#include "core/binx_error.h"
#include "core/dead_time_rewrite.h"
#include "core/dead_time_survey.h"
#include "core/extended_float.h"
#include "core/file_image.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace {

constexpr std::int64_t TotalCounts = std::int64_t{1} << 26;
constexpr binx::Extended NewDeadTimeNs = 24.7L;
// The dead time the corrected input was made with; a different one, so that the undo and
// the apply both change every count.
constexpr binx::Extended OwnDeadTimeNs = 20.0L;

binx::FileImage UncorrectedImage() {
  binx::FileImage image(binx::bench::FileSizeFor(TotalCounts));
  std::uint8_t* at = image.MutableBytes().data();
  binx::bench::CountSource source;
  binx::bench::EmitRecords(TotalCounts, source, [&](std::span<const std::uint8_t> record) {
    std::memcpy(at, record.data(), record.size());
    at += record.size();
  });
  return image;
}

// The rewrite changes the image in place, so every pass starts again from a copy of the
// same input, restored outside the timed region.
void RunRewrite(benchmark::State& state, const binx::FileImage& input) {
  binx::FileImage work(input.Size());
  const std::span<const std::uint8_t> from = input.Bytes();
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(work.MutableBytes().data(), from.data(), from.size());
    state.ResumeTiming();
    try {
      binx::RewriteDeadTime(work, binx::bench::Version, true, NewDeadTimeNs);
    } catch (const binx::BinxError& error) {
      state.SkipWithError(error.what());
      break;
    }
    benchmark::ClobberMemory();
  }
  if (state.error_occurred()) return;
  // A record the rewrite took for not correctable would make the figure meaningless.
  const binx::DeadTimeSurvey survey = binx::SurveyDeadTime(work, binx::bench::Version);
  if (!survey.Found || !survey.Consistent || survey.RefDTenabled != 1 ||
      survey.RefDeadTime != binx::NewDeadTimeFor(NewDeadTimeNs)) {
    state.SkipWithError("the records were not all corrected with the new dead time");
  }
  state.SetItemsProcessed(state.iterations() * TotalCounts);
}

void BM_RewriteApplyOnly(benchmark::State& state) { RunRewrite(state, UncorrectedImage()); }

void BM_RewriteUndoApply(benchmark::State& state) {
  binx::FileImage corrected = UncorrectedImage();
  binx::RewriteDeadTime(corrected, binx::bench::Version, true, OwnDeadTimeNs);
  RunRewrite(state, corrected);
}

// The arithmetic of one correction and nothing else, over the counts of the same records.
struct BareLoopData {
  std::vector<std::int32_t> In;
  std::vector<std::int32_t> Out;
  double ChannelTime;
  float DeadTime;
};

BareLoopData MakeBareLoopData() {
  BareLoopData data;
  data.In.resize(static_cast<std::size_t>(TotalCounts));
  binx::bench::CountSource source;
  for (std::int32_t& count : data.In) count = source.Next();
  data.Out.assign(data.In.size(), 0);
  data.ChannelTime = static_cast<double>(static_cast<binx::Extended>(binx::bench::RangeEndSeconds) /
                                         binx::bench::CountsPerRecord);
  data.DeadTime = binx::NewDeadTimeFor(NewDeadTimeNs);
  return data;
}

template <class Round>
void RunBareLoop(benchmark::State& state, Round round) {
  BareLoopData data = MakeBareLoopData();
  const long double t = data.ChannelTime;
  const long double tau = data.DeadTime;
  const std::size_t n = data.In.size();
  for (auto _ : state) {
    const std::int32_t* in = data.In.data();
    std::int32_t* out = data.Out.data();
    benchmark::DoNotOptimize(in);
    benchmark::DoNotOptimize(out);
    for (std::size_t i = 0; i < n; ++i) {
      const long double c = in[i];
      out[i] = static_cast<std::int32_t>(round((c * t) / (t - c * tau)));
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * TotalCounts);
}

void BM_BareLoop(benchmark::State& state) {
  RunBareLoop(state, [](long double q) { return std::llrintl(q); });
}

// llrintl is a library call with g++ at -O2; this is the same loop with the inline fistp
// the rewrite itself rounds with.
void BM_BareLoopInlineRounding(benchmark::State& state) {
  RunBareLoop(state, [](long double q) { return binx::RoundToInt64(q); });
}

BENCHMARK(BM_BareLoop)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BareLoopInlineRounding)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RewriteApplyOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RewriteUndoApply)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
