#include "bench_data.h"

#include "cli/json_output.h"
#include "cli/records_table.h"

#include "core/file_image.h"
#include "core/record_report.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The listing costs by the record, not by the count: records of a few counts each, so that the
// walk is as short as a listing of real records with thousands.
binx::FileImage ListingImage(std::int64_t records) {
  binx::bench::CountSource source;
  binx::testing::RecordFields fields = binx::bench::UncorrectedRecord(source, 8);
  fields.DTenabled = 1;
  fields.DeadTime = 24.7e-9F;
  const std::vector<std::uint8_t> record = binx::testing::BuildRecord(binx::bench::Version, fields);
  const auto recordSize = static_cast<std::int64_t>(record.size());
  binx::FileImage image(records * recordSize);
  std::uint8_t* at = image.MutableBytes().data();
  for (std::int64_t i = 0; i < records; ++i, at += recordSize) std::memcpy(at, record.data(), record.size());
  return image;
}

// As the command hands its output on: in pieces of 64 KiB.
constexpr std::size_t kPiece = std::size_t{64} << 10;

void BM_RecordsTsv(benchmark::State& state) {
  binx::FileImage image = ListingImage(state.range(0));
  std::string text;
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    text.clear();
    binx::ReportRecords(image, binx::bench::Version, [&](const binx::RecordReport& report) {
      binx::cli::AppendRecordRow(text, report, "");
      if (text.size() >= kPiece) {
        bytes += text.size();
        benchmark::DoNotOptimize(text.data());
        text.clear();
      }
    });
    bytes += text.size();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_RecordsJson(benchmark::State& state) {
  binx::FileImage image = ListingImage(state.range(0));
  std::string text;
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    text.clear();
    binx::cli::RecordsObjectWriter writer(text, "run.binx", binx::bench::Version, 1);
    binx::ReportRecords(image, binx::bench::Version, [&](const binx::RecordReport& report) {
      writer.Add(report);
      if (text.size() >= kPiece) {
        bytes += text.size();
        benchmark::DoNotOptimize(text.data());
        text.clear();
      }
    });
    writer.End(nullptr);
    bytes += text.size();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

BENCHMARK(BM_RecordsTsv)->ArgName("records")->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordsJson)->ArgName("records")->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
