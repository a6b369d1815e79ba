#include "tests/support/record_builder.h"

#include "core/binx_error.h"
#include "core/dead_time_survey.h"
#include "core/file_image.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// records identical correctable records of countsPerRecord counts each: the survey compares
// every one of them with the first, so nothing lets it stop early.
binx::FileImage SurveyImage(std::int64_t records, int countsPerRecord) {
  binx::testing::RecordFields fields;
  fields.MeasType = 2;
  fields.RangeEnd = 2.0F;
  fields.DTenabled = 1;
  fields.DeadTime = 24.7e-9F;
  fields.Counts.assign(static_cast<std::size_t>(countsPerRecord), 1'000);
  const std::vector<std::uint8_t> record = binx::testing::BuildRecord(8, fields);

  const auto recordSize = static_cast<std::int64_t>(record.size());
  binx::FileImage image(records * recordSize);
  std::uint8_t* at = image.MutableBytes().data();
  for (std::int64_t i = 0; i < records; ++i, at += recordSize) std::memcpy(at, record.data(), record.size());
  return image;
}

// Arguments: number of records, counts per record. Items are records, so the rate reads as
// records per second whatever the counts.
void BM_Survey(benchmark::State& state) {
  const std::int64_t records = state.range(0);
  const auto countsPerRecord = static_cast<int>(state.range(1));
  binx::FileImage image = SurveyImage(records, countsPerRecord);

  for (auto _ : state) {
    try {
      const binx::DeadTimeSurvey survey = binx::SurveyDeadTime(image, 8);
      benchmark::DoNotOptimize(survey);
      if (!survey.Found || !survey.Consistent) {
        state.SkipWithError("the survey did not find the records consistent");
        break;
      }
    } catch (const binx::BinxError& error) {
      state.SkipWithError(error.what());
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * records);
  state.counters["per_record"] = benchmark::Counter(
      static_cast<double>(records), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["image_MiB"] = static_cast<double>(image.Size()) / (1024.0 * 1024.0);
}

BENCHMARK(BM_Survey)
    ->ArgNames({"records", "counts"})
    ->Args({1'000'000, 0})
    ->Args({1'000'000, 64})
    ->Args({100'000, 0})
    ->Args({100'000, 2'000})
    ->Args({10'000, 20'000})
    ->Unit(benchmark::kMillisecond);

}  // namespace
