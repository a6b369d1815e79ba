#pragma once

#include <cstdint>
#include <optional>
#include <string>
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
  // Byte 14: RECTYPE in version 8 (0, a curve, when unset); in versions 6 and 7 an opaque
  // byte, left to the fill pattern when unset.
  std::optional<std::uint8_t> RecType;
  // Written after the header instead of Counts when not empty (an ROI record's definitions).
  std::vector<std::uint8_t> Body;
  // Stored instead of the honest LENGTH (files from the field hold 0 there).
  std::optional<std::uint32_t> Length;
  // What identifies the measurement (RUN, SET, POSITION, GRAINNUMBER, SAMPLE of up to 20
  // characters after its length byte); each left to the fill pattern when unset.
  std::optional<std::int16_t> Run;
  std::optional<std::int16_t> Set;
  std::optional<std::int16_t> Position;
  std::optional<std::int16_t> Grain;
  std::optional<std::string> Sample;
  // The stimulation (LIGHTSOURCE and LIGHTPOWER, right after the type byte); each left to the
  // fill pattern when unset.
  std::optional<std::uint8_t> LightSource;
  std::optional<float> LightPower;
};

// Every header byte the program does not interpret is filled with a pattern, so that a test
// can see that opaque bytes are carried unchanged; only LENGTH (the bytes the record takes,
// whatever its PointCount says), PREVIOUS (0 here) and a fixed TIME and DATE are written as
// other readers expect them.
[[nodiscard]] std::vector<std::uint8_t> BuildRecord(int version, const RecordFields& fields);
// The records one after the other, each PREVIOUS the LENGTH of the record before.
[[nodiscard]] std::vector<std::uint8_t> BuildFile(int version, const std::vector<RecordFields>& records);

// An OSL record of counts, a quarter of a second per channel.
[[nodiscard]] RecordFields Osl(std::vector<std::int32_t> counts, std::uint8_t dtEnabled = 0, float deadTime = 0.0F);

// A version 8 ROI record of regions 504-byte definitions, each byte of them patterned, with
// MeasType 0 (which would read as TL) and DTenabled 1 with a dead time, which must all be
// ignored.
[[nodiscard]] RecordFields Roi(std::int32_t regions);
// A curve of measurement type measType over RangeStart .. RangeEnd at rampRate, holding counts.
[[nodiscard]] RecordFields Curve(std::uint8_t measType, float rangeStart, float rangeEnd, float rampRate,
                                 std::vector<std::int32_t> counts);

// The fields with one of them stored otherwise, for records from the field and damaged ones.
[[nodiscard]] RecordFields WithPointCount(RecordFields fields, std::int32_t pointCount);
[[nodiscard]] RecordFields WithRecType(RecordFields fields, std::uint8_t recType);
[[nodiscard]] RecordFields WithLength(RecordFields fields, std::uint32_t length);

[[nodiscard]] int HeaderSizeOf(int version);
[[nodiscard]] float FloatFromBits(std::uint32_t bits);
[[nodiscard]] std::uint32_t BitsOf(float value);

}  // namespace binx::testing
