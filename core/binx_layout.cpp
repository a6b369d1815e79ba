#include "binx_layout.h"

#include "binx_error.h"
#include "little_endian.h"
#include "messages.h"

#include <cstring>

namespace binx {

namespace {

constexpr HeaderLayout kVersion6And7{447, 10, 323, 329, 333, 337, 398, 399, -1};
// RECTYPE, new in version 8, is why every later field sits a byte further on.
constexpr HeaderLayout kVersion8{507, 10, 324, 330, 334, 338, 399, 400, 14};

}  // namespace

std::uint16_t ReadVersionWord(std::span<const std::uint8_t, 2> bytes) {
  return ReadU16LE(bytes.data());
}

const HeaderLayout* LayoutFor(std::int32_t version) {
  switch (version) {
    case 6:
    case 7:
      return &kVersion6And7;
    case 8:
      return &kVersion8;
    default:
      return nullptr;
  }
}

bool IsCorrectableType(std::uint8_t measType) {
  switch (measType) {
    case 0: case 1: case 2: case 5: case 6: case 7: case 8: case 10: case 11: case 12:
      return true;
    default:
      return false;
  }
}

bool IsRampType(std::uint8_t measType) { return measType == 0 || measType == 5; }

bool IsRoiRecord(const RecordHeader& header) { return header.RecType == RoiRecType; }

bool IsCorrectableRecord(const RecordHeader& header) {
  return !IsRoiRecord(header) && IsCorrectableType(header.MeasType);
}

RecordHeader ReadRecordHeader(FileImage& image, const HeaderLayout& layout) {
  RecordHeader header;
  header.Layout = &layout;
  image.ReadExact(header.Bytes.data(), layout.HeaderSize);
  const std::uint8_t* b = header.Bytes.data();
  header.Version = ReadU16LE(b);
  header.PointCount = ReadI32LE(b + layout.PointCount);
  header.MeasType = b[layout.MeasType];
  header.RangeStart = ReadF32LE(b + layout.RangeStart);
  header.RangeEnd = ReadF32LE(b + layout.RangeEnd);
  header.RampRate = ReadF32LE(b + layout.RampRate);
  header.DTenabled = b[layout.DTenabled];
  header.DeadTime = ReadF32LE(b + layout.DeadTime);
  if (layout.RecType >= 0) header.RecType = b[layout.RecType];
  return header;
}

std::int64_t CountBlockSize(std::int32_t pointCount) {
  const std::uint32_t wrapped = static_cast<std::uint32_t>(pointCount) * 4U;
  return static_cast<std::int64_t>(static_cast<std::int32_t>(wrapped));
}

std::int64_t RecordBodySize(const RecordHeader& header) {
  // The LENGTH field would say the same where it is honest, but files from the field hold 0
  // there: the size comes from PointCount alone.
  if (IsRoiRecord(header)) return RoiDefinitionSize * header.PointCount;
  return CountBlockSize(header.PointCount);
}

void SkipRecordBody(FileImage& image, const RecordHeader& header) { image.MoveBy(RecordBodySize(header)); }

void ReadCountBlock(FileImage& image, const RecordHeader& header, std::vector<std::int32_t>& counts) {
  // The true size, not the wrapping one: 2^30 counts wrap to 0 bytes yet need 4 GiB.
  const std::int64_t bytes = std::int64_t{4} * header.PointCount;
  if (header.PointCount < 0 || !image.CanRead(bytes)) throw BinxError(ErrorKind::StreamRead);
  counts.resize(static_cast<std::size_t>(header.PointCount));
  static_assert(std::endian::native == std::endian::little, "counts are copied as they stand");
  image.ReadExact(counts.data(), bytes);
}

void SetDTenabled(RecordHeader& header, std::uint8_t value) {
  header.Bytes[static_cast<std::size_t>(header.Layout->DTenabled)] = value;
  header.DTenabled = value;
}

void SetDeadTime(RecordHeader& header, float value) {
  WriteF32LE(header.Bytes.data() + header.Layout->DeadTime, value);
  header.DeadTime = value;
}

void WriteRecordHeader(FileImage& image, const RecordHeader& header) {
  image.WriteInPlace(header.Bytes.data(), header.Layout->HeaderSize);
}

void WriteCountBlock(FileImage& image, std::span<const std::int32_t> counts) {
  image.WriteInPlace(counts.data(), static_cast<std::int64_t>(counts.size_bytes()));
}

bool HasMoreRecords(const FileImage& image) { return image.Position() < image.Size(); }

void CheckPointCount(const RecordHeader& header) {
  if (header.PointCount < 0 || header.PointCount >= PointCountLimit) {
    throw BinxError(ErrorKind::RangeCheck);
  }
}

void WalkRecordHeaders(FileImage& image, const HeaderLayout& layout, const HeaderVisitor& visit) {
  image.Seek(0);
  do {
    const std::int64_t offset = image.Position();
    const RecordHeader header = ReadRecordHeader(image, layout);
    CheckPointCount(header);
    visit(header, offset);
    // A cut-short last block leaves the position past the end, which simply ends the walk.
    SkipRecordBody(image, header);
  } while (HasMoreRecords(image));
}

}  // namespace binx
