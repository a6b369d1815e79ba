#include "record_builder.h"

#include "core/binx_layout.h"
#include "core/little_endian.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <stdexcept>

namespace binx::testing {

namespace {

// Beside the fields this program interprets, what every other reader of the format relies on
// to walk a file and to show a record: its LENGTH and PREVIOUS, and its TIME and DATE strings
// (a length byte and six characters). From RECTYPE on, version 8 has each field a byte later.
constexpr std::size_t kLength = 2;
constexpr std::size_t kPrevious = 6;
constexpr std::size_t kRecType = 14;
std::size_t RunOffset(int version) { return version == 8 ? 15 : 14; }
std::size_t TimeOffset(int version) { return version == 8 ? 265 : 264; }
std::size_t DateOffset(int version) { return TimeOffset(version) + 7; }

void WriteString6(std::uint8_t* at, const char (&text)[7]) {
  at[0] = 6;
  std::memcpy(at + 1, text, 6);
}

}  // namespace

int HeaderSizeOf(int version) {
  const HeaderLayout* layout = LayoutFor(version);
  if (layout == nullptr) throw std::invalid_argument("no layout for this version");
  return layout->HeaderSize;
}

float FloatFromBits(std::uint32_t bits) { return std::bit_cast<float>(bits); }
std::uint32_t BitsOf(float value) { return std::bit_cast<std::uint32_t>(value); }

std::vector<std::uint8_t> BuildRecord(int version, const RecordFields& fields) {
  const HeaderLayout& layout = *LayoutFor(version);
  const std::size_t bodySize = fields.Body.empty() ? fields.Counts.size() * 4 : fields.Body.size();
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(layout.HeaderSize) + bodySize);
  for (std::size_t i = 0; i < static_cast<std::size_t>(layout.HeaderSize); ++i) {
    bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  }
  std::uint8_t* h = bytes.data();
  // From the bytes written, so that a record with a false PointCount still has an honest
  // LENGTH; a record on its own is a first record.
  WriteU32LE(h + kLength, fields.Length.value_or(static_cast<std::uint32_t>(bytes.size())));
  WriteU32LE(h + kPrevious, 0);
  WriteString6(h + TimeOffset(version), "093015");
  WriteString6(h + DateOffset(version), "120324");
  const std::uint16_t word = fields.Version.value_or(static_cast<std::uint16_t>(version));
  h[0] = static_cast<std::uint8_t>(word);
  h[1] = static_cast<std::uint8_t>(word >> 8);
  WriteU32LE(h + layout.PointCount,
             static_cast<std::uint32_t>(fields.PointCount.value_or(static_cast<std::int32_t>(fields.Counts.size()))));
  if (fields.RecType || version == 8) h[kRecType] = fields.RecType.value_or(0);
  h[layout.MeasType] = fields.MeasType;
  WriteF32LE(h + layout.RangeStart, fields.RangeStart);
  WriteF32LE(h + layout.RangeEnd, fields.RangeEnd);
  WriteF32LE(h + layout.RampRate, fields.RampRate);
  h[layout.DTenabled] = fields.DTenabled;
  WriteF32LE(h + layout.DeadTime, fields.DeadTime);
  const std::size_t run = RunOffset(version);
  const auto writeI16 = [h](std::size_t at, const std::optional<std::int16_t>& value) {
    if (!value) return;
    h[at] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(*value));
    h[at + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(*value) >> 8);
  };
  writeI16(run, fields.Run);
  writeI16(run + 2, fields.Set);
  writeI16(run + 4, fields.Position);
  writeI16(run + 6, fields.Grain);
  if (fields.Sample) {
    if (fields.Sample->size() > 20) throw std::invalid_argument("a sample name holds at most 20 characters");
    h[run + 14] = static_cast<std::uint8_t>(fields.Sample->size());
    std::memcpy(h + run + 15, fields.Sample->data(), fields.Sample->size());
  }
  if (fields.LightSource) h[layout.MeasType + 1] = *fields.LightSource;
  if (fields.LightPower) WriteF32LE(h + layout.MeasType + 2, *fields.LightPower);
  std::uint8_t* c = h + layout.HeaderSize;
  if (!fields.Body.empty()) {
    std::memcpy(c, fields.Body.data(), fields.Body.size());
    return bytes;
  }
  for (const std::int32_t count : fields.Counts) {
    WriteU32LE(c, static_cast<std::uint32_t>(count));
    c += 4;
  }
  return bytes;
}

std::vector<std::uint8_t> BuildFile(int version, const std::vector<RecordFields>& records) {
  std::vector<std::uint8_t> file;
  std::uint32_t previous = 0;
  for (const RecordFields& record : records) {
    std::vector<std::uint8_t> bytes = BuildRecord(version, record);
    WriteU32LE(bytes.data() + kPrevious, previous);
    previous = static_cast<std::uint32_t>(bytes.size());
    file.insert(file.end(), bytes.begin(), bytes.end());
  }
  return file;
}

RecordFields Osl(std::vector<std::int32_t> counts, std::uint8_t dtEnabled, float deadTime) {
  RecordFields r;
  r.DTenabled = dtEnabled;
  r.DeadTime = deadTime;
  r.RangeEnd = static_cast<float>(counts.size()) * 0.25F;
  r.Counts = std::move(counts);
  return r;
}

RecordFields Curve(std::uint8_t measType, float rangeStart, float rangeEnd, float rampRate,
                   std::vector<std::int32_t> counts) {
  RecordFields r;
  r.MeasType = measType;
  r.RangeStart = rangeStart;
  r.RangeEnd = rangeEnd;
  r.RampRate = rampRate;
  r.Counts = std::move(counts);
  return r;
}

RecordFields WithPointCount(RecordFields fields, std::int32_t pointCount) {
  fields.PointCount = pointCount;
  return fields;
}

RecordFields WithRecType(RecordFields fields, std::uint8_t recType) {
  fields.RecType = recType;
  return fields;
}

RecordFields WithLength(RecordFields fields, std::uint32_t length) {
  fields.Length = length;
  return fields;
}

RecordFields Roi(std::int32_t regions) {
  RecordFields r;
  r.RecType = 128;
  r.MeasType = 0;
  r.DTenabled = 1;
  r.DeadTime = 24.7e-9F;
  r.PointCount = regions;
  r.Body.resize(static_cast<std::size_t>(regions) * 504);
  for (std::size_t i = 0; i < r.Body.size(); ++i) r.Body[i] = static_cast<std::uint8_t>(i * 13 + 5);
  return r;
}

}  // namespace binx::testing
