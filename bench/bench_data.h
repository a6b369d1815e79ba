#pragma once

#include "tests/support/record_builder.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// The measurement the rewrite benchmarks and the generated file share: version 8 records of
// a correctable type (MeasType 2, not a ramp), 2 s over 2,000 channels, so 1 ms per channel.
namespace binx::bench {

inline constexpr int Version = 8;
inline constexpr int CountsPerRecord = 2'000;
inline constexpr float RangeEndSeconds = 2.0F;
// 20,000 counts in 1 ms is 2*10^7 per second. A 24.7 ns dead time can correct no count from
// 1 ms / 24.7 ns = 40,485 on: the denominator of the correction turns negative.
inline constexpr std::int32_t MaxCount = 20'000;

// splitmix64: the same counts on every run and in every program that asks for them.
class CountSource {
 public:
  explicit CountSource(std::uint64_t seed = 0x5EEDB1A5ULL) : state_(seed) {}

  std::int32_t Next() {
    state_ += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    return static_cast<std::int32_t>(z % (static_cast<std::uint64_t>(MaxCount) + 1));
  }

 private:
  std::uint64_t state_;
};

// An uncorrected record of pointCount counts drawn from source.
inline testing::RecordFields UncorrectedRecord(CountSource& source, int pointCount) {
  testing::RecordFields fields;
  fields.MeasType = 2;
  fields.RangeStart = 0.0F;
  fields.RangeEnd = RangeEndSeconds;
  fields.DTenabled = 0;
  fields.DeadTime = 0.0F;
  fields.Counts.resize(static_cast<std::size_t>(pointCount));
  for (std::int32_t& count : fields.Counts) count = source.Next();
  return fields;
}

// Records of CountsPerRecord counts holding totalCounts counts in all, the last one shorter
// when they do not divide evenly.
inline std::int64_t RecordCountFor(std::int64_t totalCounts) {
  return (totalCounts + CountsPerRecord - 1) / CountsPerRecord;
}

inline std::int64_t FileSizeFor(std::int64_t totalCounts) {
  return RecordCountFor(totalCounts) * testing::HeaderSizeOf(Version) + totalCounts * 4;
}

// Hands the bytes of each record to sink, in file order.
template <class Sink>
void EmitRecords(std::int64_t totalCounts, CountSource& source, Sink&& sink) {
  for (std::int64_t done = 0; done < totalCounts; done += CountsPerRecord) {
    const auto pointCount = static_cast<int>(std::min<std::int64_t>(CountsPerRecord, totalCounts - done));
    const std::vector<std::uint8_t> bytes = testing::BuildRecord(Version, UncorrectedRecord(source, pointCount));
    sink(bytes);
  }
}

}  // namespace binx::bench
