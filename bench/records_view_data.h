#pragma once

#include "bench_data.h"

#include "app/opened_file.h"
#include "app/record_counts.h"
#include "core/file_image.h"
#include "tests/support/record_builder.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// What the records view's benchmarks on both systems open and plot, so that their figures
// compare the windows, not the files.
namespace binx::bench {

inline constexpr std::int64_t kViewRecords = 33'120;
inline constexpr int kViewCountsPerRecord = 625;
inline constexpr int kPlotCounts = 1'000'000;

// A 95 MiB file of 33,120 records of 625 counts; every 50th record has another dead time, so
// that the table has rows to set apart.
inline app::OpenedFile ManyRecordsFile(const std::string& path) {
  CountSource source;
  const std::int64_t recordSize = testing::HeaderSizeOf(Version) + 4 * kViewCountsPerRecord;
  FileImage image(kViewRecords * recordSize);
  std::uint8_t* at = image.MutableBytes().data();
  for (std::int64_t i = 0; i < kViewRecords; ++i, at += recordSize) {
    testing::RecordFields fields = UncorrectedRecord(source, kViewCountsPerRecord);
    if (i % 50 == 49) {
      fields.DTenabled = 1;
      fields.DeadTime = 24.7e-9F;
    }
    const std::vector<std::uint8_t> bytes = testing::BuildRecord(Version, fields);
    std::memcpy(at, bytes.data(), bytes.size());
  }
  return app::OpenedFile{path, Version, std::move(image), {}};
}

// A TL record of 10^6 counts from 20 to 500 °C, saved with 24.7 ns.
inline app::RecordCounts MillionCounts(const std::string& path) {
  CountSource source;
  testing::RecordFields record = UncorrectedRecord(source, kPlotCounts);
  record.MeasType = 0;
  record.RangeStart = 20.0F;
  record.RangeEnd = 500.0F;
  record.RampRate = 0.01F;  // 48 ms a channel: every count corrects soundly
  const app::OpenedFile file{path, Version, FileImage::FromBytes(testing::BuildFile(Version, {record})), {}};
  const app::RecordListing listing = app::ListRecords(file);
  return app::ReadRecordCounts(file, listing.Records.at(0).Report, true, 24.7L);
}

}  // namespace binx::bench
