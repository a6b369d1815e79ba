#include "record_builder.h"

#include "core/binx_layout.h"
#include "core/little_endian.h"

#include <bit>
#include <stdexcept>

namespace binx::testing {

int HeaderSizeOf(int version) {
  const HeaderLayout* layout = LayoutFor(version);
  if (layout == nullptr) throw std::invalid_argument("no layout for this version");
  return layout->HeaderSize;
}

float FloatFromBits(std::uint32_t bits) { return std::bit_cast<float>(bits); }
std::uint32_t BitsOf(float value) { return std::bit_cast<std::uint32_t>(value); }

std::vector<std::uint8_t> BuildRecord(int version, const RecordFields& fields) {
  const HeaderLayout& layout = *LayoutFor(version);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(layout.HeaderSize) + fields.Counts.size() * 4);
  for (std::size_t i = 0; i < static_cast<std::size_t>(layout.HeaderSize); ++i) {
    bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  }
  std::uint8_t* h = bytes.data();
  const std::uint16_t word = fields.Version.value_or(static_cast<std::uint16_t>(version));
  h[0] = static_cast<std::uint8_t>(word);
  h[1] = static_cast<std::uint8_t>(word >> 8);
  WriteU32LE(h + layout.PointCount,
             static_cast<std::uint32_t>(fields.PointCount.value_or(static_cast<std::int32_t>(fields.Counts.size()))));
  h[layout.MeasType] = fields.MeasType;
  WriteF32LE(h + layout.RangeStart, fields.RangeStart);
  WriteF32LE(h + layout.RangeEnd, fields.RangeEnd);
  WriteF32LE(h + layout.RampRate, fields.RampRate);
  h[layout.DTenabled] = fields.DTenabled;
  WriteF32LE(h + layout.DeadTime, fields.DeadTime);
  std::uint8_t* c = h + layout.HeaderSize;
  for (const std::int32_t count : fields.Counts) {
    WriteU32LE(c, static_cast<std::uint32_t>(count));
    c += 4;
  }
  return bytes;
}

std::vector<std::uint8_t> BuildFile(int version, const std::vector<RecordFields>& records) {
  std::vector<std::uint8_t> file;
  for (const RecordFields& record : records) {
    const std::vector<std::uint8_t> bytes = BuildRecord(version, record);
    file.insert(file.end(), bytes.begin(), bytes.end());
  }
  return file;
}

}  // namespace binx::testing
