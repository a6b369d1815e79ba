#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// Builds BINX records in code for tests, seed corpora, benchmarks and example files.
namespace binx::testing {

struct RecordFields {
  std::uint8_t MeasType = 1;
  float RangeStart = 0.0F;
  float RangeEnd = 1.0F;
  float RampRate = 1.0F;
  std::uint8_t DTenabled = 0;
  float DeadTime = 0.0F;
  std::vector<std::int32_t> Counts;
  // Stored instead of Counts.size() to make a malformed record.
  std::optional<std::int32_t> PointCount;
  // The record's own version word; the file's version when unset.
  std::optional<std::uint16_t> Version;
};

// Every header byte the program does not interpret is filled with a pattern, so that a test
// can see that opaque bytes are carried unchanged; only LENGTH (the bytes the record takes,
// whatever its PointCount says), PREVIOUS (0 here) and a fixed TIME and DATE are written as
// other readers expect them.
[[nodiscard]] std::vector<std::uint8_t> BuildRecord(int version, const RecordFields& fields);
// The records one after the other, each PREVIOUS the LENGTH of the record before.
[[nodiscard]] std::vector<std::uint8_t> BuildFile(int version, const std::vector<RecordFields>& records);

[[nodiscard]] int HeaderSizeOf(int version);
[[nodiscard]] float FloatFromBits(std::uint32_t bits);
[[nodiscard]] std::uint32_t BitsOf(float value);

}  // namespace binx::testing
