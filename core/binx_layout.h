#pragma once

#include "file_image.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace binx {

// Where the interpreted fields of a record header lie, for one format version.
struct HeaderLayout {
  std::int32_t HeaderSize;
  std::int32_t PointCount;
  std::int32_t MeasType;
  std::int32_t RangeStart;
  std::int32_t RangeEnd;
  std::int32_t RampRate;
  std::int32_t DTenabled;
  std::int32_t DeadTime;
  std::int32_t RecType;  // -1 where the version has no RECTYPE byte (6 and 7)
};

inline constexpr std::int32_t MaxHeaderSize = 507;
// PointCounts from here on (and below 0) are refused by every walk: 4 × PointCount no longer
// fits comfortably in 32 bits, and a wrapped advance could walk the same records for ever.
inline constexpr std::int32_t PointCountLimit = 536'870'910;
// A version 8 record whose RECTYPE byte is this holds region-of-interest definitions, not counts.
inline constexpr std::uint8_t RoiRecType = 128;
inline constexpr std::int64_t RoiDefinitionSize = 504;

// One record header as it stands in the image, with its interpreted fields decoded. A value:
// changing it changes nothing in the image until it is written back.
struct RecordHeader {
  const HeaderLayout* Layout = nullptr;
  std::array<std::uint8_t, MaxHeaderSize> Bytes{};
  std::uint16_t Version = 0;
  std::int32_t PointCount = 0;
  std::uint8_t MeasType = 0;
  float RangeStart = 0;
  float RangeEnd = 0;
  float RampRate = 0;
  std::uint8_t DTenabled = 0;
  float DeadTime = 0;
  std::optional<std::uint8_t> RecType;  // none in versions 6 and 7
};

[[nodiscard]] std::uint16_t ReadVersionWord(std::span<const std::uint8_t, 2> bytes);
// The layout of version 6, 7 or 8; nullptr for every other version.
[[nodiscard]] const HeaderLayout* LayoutFor(std::int32_t version);

[[nodiscard]] bool IsCorrectableType(std::uint8_t measType);
[[nodiscard]] bool IsRampType(std::uint8_t measType);
// A version 8 record of region definitions. Its MeasType byte means nothing and is ignored.
[[nodiscard]] bool IsRoiRecord(const RecordHeader& header);
// Whether the survey compares the record and the rewrite changes it: a curve of a correctable
// type. An ROI record never is.
[[nodiscard]] bool IsCorrectableRecord(const RecordHeader& header);

// Reads HeaderSize bytes at the position and advances past them; "Stream read error" when
// fewer remain, with nothing decoded and the position unchanged.
[[nodiscard]] RecordHeader ReadRecordHeader(FileImage& image, const HeaderLayout& layout);
// 4 × PointCount as a wrapping 32-bit product, sign-extended.
[[nodiscard]] std::int64_t CountBlockSize(std::int32_t pointCount);
// The bytes after the header: 504 × PointCount for an ROI record, CountBlockSize otherwise.
// Exact for a PointCount that CheckPointCount accepts.
[[nodiscard]] std::int64_t RecordBodySize(const RecordHeader& header);
// Moves past the record's counts (or region definitions) without reading them; never fails,
// may leave the position past the end.
void SkipRecordBody(FileImage& image, const RecordHeader& header);
// Reads the record's counts into counts (resized to PointCount). "Stream read error" when the
// 4 × PointCount bytes run past the end of the image (or PointCount is negative), checked
// before any memory is reserved for them.
void ReadCountBlock(FileImage& image, const RecordHeader& header, std::vector<std::int32_t>& counts);
void SetDTenabled(RecordHeader& header, std::uint8_t value);
void SetDeadTime(RecordHeader& header, float value);
void WriteRecordHeader(FileImage& image, const RecordHeader& header);
void WriteCountBlock(FileImage& image, std::span<const std::int32_t> counts);
[[nodiscard]] bool HasMoreRecords(const FileImage& image);

// "Range check error" unless 0 <= PointCount < PointCountLimit.
void CheckPointCount(const RecordHeader& header);

// The header-only walk of the survey: from position 0, the first header is read without a
// test, then its counts are skipped, and so on while records remain. Every header's
// PointCount is checked before the visitor sees it, so the walk always moves forward and ends.
// offset is the byte position of the header in the image.
using HeaderVisitor = std::function<void(const RecordHeader& header, std::int64_t offset)>;
void WalkRecordHeaders(FileImage& image, const HeaderLayout& layout, const HeaderVisitor& visit);

}  // namespace binx
