#include "core/binx_error.h"
#include "core/binx_layout.h"
#include "tests/support/binx_error_matchers.h"
#include "tests/support/record_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <vector>

namespace binx {
namespace {

using ::testing::ElementsAre;
using testing::BitsOf;
using testing::BuildFile;
using testing::BuildRecord;
using testing::FloatFromBits;
using testing::RecordFields;

FileImage ImageOf(const std::vector<std::uint8_t>& bytes) { return FileImage::FromBytes(bytes); }

RecordFields Distinctive() {
  RecordFields fields;
  fields.MeasType = 5;
  fields.RangeStart = -1.5F;
  fields.RangeEnd = 400.25F;
  fields.RampRate = 2.0F;
  fields.DTenabled = 2;
  fields.DeadTime = FloatFromBits(0x80000000U);  // -0 must decode as -0
  fields.Counts = {7, -8, 9};
  return fields;
}

class EveryVersion : public ::testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(Versions, EveryVersion, ::testing::Values(6, 7, 8));

TEST_P(EveryVersion, HeaderFieldsDecodeFromTheirOffsets) {
  FileImage image = ImageOf(BuildFile(GetParam(), {Distinctive()}));
  const RecordHeader h = ReadRecordHeader(image, *LayoutFor(GetParam()));
  EXPECT_EQ(h.Version, GetParam());
  EXPECT_EQ(h.PointCount, 3);
  EXPECT_EQ(h.MeasType, 5);
  EXPECT_EQ(h.RangeStart, -1.5F);
  EXPECT_EQ(h.RangeEnd, 400.25F);
  EXPECT_EQ(h.RampRate, 2.0F);
  EXPECT_EQ(h.DTenabled, 2);
  EXPECT_EQ(BitsOf(h.DeadTime), 0x80000000U);
  EXPECT_EQ(image.Position(), GetParam() == 8 ? 507 : 447);
}

// Other readers walk a file by each header's LENGTH and check PREVIOUS, so the files the tests
// build must hold them honestly, also for a record whose PointCount lies.
TEST_P(EveryVersion, BuiltFilesCanBeWalkedByLengthAndPrevious) {
  RecordFields lying = Distinctive();
  lying.PointCount = 1000;
  const std::vector<std::uint8_t> bytes = BuildFile(GetParam(), {Distinctive(), lying, RecordFields{}});
  const auto i32 = [&](std::size_t at) {
    return static_cast<std::int32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                     static_cast<std::uint32_t>(bytes[at + 3]) << 24);
  };
  const std::int32_t header = testing::HeaderSizeOf(GetParam());
  std::vector<std::int32_t> lengths;
  std::int32_t previous = 0;
  for (std::size_t at = 0; at < bytes.size(); at += static_cast<std::size_t>(lengths.back())) {
    ASSERT_LE(at + 10, bytes.size());
    EXPECT_EQ(i32(at + 6), previous) << "PREVIOUS of record " << lengths.size() + 1;
    lengths.push_back(i32(at + 2));
    ASSERT_GT(lengths.back(), 0);
    previous = lengths.back();
  }
  EXPECT_THAT(lengths, ElementsAre(header + 12, header + 12, header));
}

TEST(HeaderLayout, VersionEightMovesEveryFieldFromMeasTypeOnByOneByte) {
  const HeaderLayout& v7 = *LayoutFor(7);
  const HeaderLayout& v8 = *LayoutFor(8);
  EXPECT_EQ(v7.HeaderSize, 447);
  EXPECT_EQ(v8.HeaderSize, 507);
  EXPECT_EQ(v8.PointCount, v7.PointCount);
  for (auto field : {&HeaderLayout::MeasType, &HeaderLayout::RangeStart, &HeaderLayout::RangeEnd,
                     &HeaderLayout::RampRate, &HeaderLayout::DTenabled, &HeaderLayout::DeadTime}) {
    EXPECT_EQ(v8.*field, v7.*field + 1);
  }
  EXPECT_EQ(LayoutFor(6), LayoutFor(7));
  for (const int unsupported : {0, 5, 9, 262, 65535}) EXPECT_EQ(LayoutFor(unsupported), nullptr) << unsupported;
}

TEST(ReadVersionWord, IsLittleEndian) {
  EXPECT_EQ(ReadVersionWord(std::array<std::uint8_t, 2>{0x08, 0x00}), 8);
  EXPECT_EQ(ReadVersionWord(std::array<std::uint8_t, 2>{0x06, 0x01}), 262);
}

TEST(RecordWalk, RecordsFollowEachOtherAtOddOffsets) {
  RecordFields empty;
  RecordFields three;
  three.Counts = {1, 2, 3};
  FileImage image = ImageOf(BuildFile(6, {empty, three, empty}));
  std::vector<std::int64_t> offsets;
  WalkRecordHeaders(image, *LayoutFor(6), [&](const RecordHeader&, std::int64_t at) { offsets.push_back(at); });
  EXPECT_EQ(offsets, (std::vector<std::int64_t>{0, 447, 447 + 447 + 12}));
  EXPECT_EQ(image.Position(), image.Size());
}

TEST(RecordWalk, LaterRecordsAreDecodedWithTheFirstRecordsLayout) {
  RecordFields claimsEight;
  claimsEight.Version = 8;
  claimsEight.MeasType = 11;
  FileImage image = ImageOf(BuildFile(6, {RecordFields{}, claimsEight}));
  std::vector<int> types;
  WalkRecordHeaders(image, *LayoutFor(6), [&](const RecordHeader& h, std::int64_t) { types.push_back(h.MeasType); });
  EXPECT_EQ(types, (std::vector<int>{1, 11}));
}

TEST_P(EveryVersion, TrailingBytesShorterThanAHeaderFailTheNextRead) {
  const int headerSize = testing::HeaderSizeOf(GetParam());
  const std::vector<std::uint8_t> record = BuildFile(GetParam(), {RecordFields{}});
  for (const int trailing : {1, headerSize - 1}) {
    std::vector<std::uint8_t> bytes = record;
    bytes.resize(bytes.size() + static_cast<std::size_t>(trailing), 0);
    FileImage image = ImageOf(bytes);
    int visited = 0;
    EXPECT_THAT([&] { WalkRecordHeaders(image, *LayoutFor(GetParam()), [&](const RecordHeader&, std::int64_t) { ++visited; }); },
                testing::FailsWith(ErrorKind::StreamRead, "Stream read error"))
        << trailing << " trailing bytes";
    EXPECT_EQ(visited, 1);
    EXPECT_EQ(image.Position(), static_cast<std::int64_t>(record.size())) << "no partial header is taken";
  }
}

TEST(RecordWalk, AnImageOfOnlyTheVersionWordFails) {
  FileImage image = ImageOf({8, 0});
  EXPECT_THAT([&] { WalkRecordHeaders(image, *LayoutFor(8), [](const RecordHeader&, std::int64_t) {}); },
              testing::FailsWith(ErrorKind::StreamRead, "Stream read error"));
}

TEST(CountBlock, ACutShortLastBlockIsSkippedButCannotBeRead) {
  RecordFields fields;
  fields.Counts = {1, 2, 3, 4};
  std::vector<std::uint8_t> bytes = BuildFile(7, {fields});
  bytes.resize(bytes.size() - 1);
  FileImage image = ImageOf(bytes);
  const RecordHeader header = ReadRecordHeader(image, *LayoutFor(7));
  SkipRecordBody(image, header);
  EXPECT_GT(image.Position(), image.Size());
  EXPECT_FALSE(HasMoreRecords(image));

  image.Seek(447);
  std::vector<std::int32_t> counts;
  EXPECT_THAT([&] { ReadCountBlock(image, header, counts); }, testing::FailsWith(ErrorKind::StreamRead, "Stream read error"));
  EXPECT_TRUE(counts.empty());
  EXPECT_EQ(image.Position(), 447);
}

TEST(CountBlock, AHugePointCountIsRefusedBeforeAnyMemoryIsReserved) {
  // 2^30 counts wrap to a block of 0 bytes and 2^30 + 1 to 4, which the one count there fills.
  for (const std::int32_t pointCount : {536'870'909, 1 << 30, (1 << 30) + 1, -1}) {
    SCOPED_TRACE(pointCount);
    RecordFields fields = testing::Osl({7});
    fields.PointCount = pointCount;
    FileImage image = ImageOf(BuildFile(8, {fields}));
    const RecordHeader header = ReadRecordHeader(image, *LayoutFor(8));
    std::vector<std::int32_t> counts;
    EXPECT_THAT([&] { ReadCountBlock(image, header, counts); }, testing::FailsWith(ErrorKind::StreamRead, "Stream read error"));
    EXPECT_EQ(counts.capacity(), 0U);
    EXPECT_EQ(image.Position(), 507);
  }
}

TEST(CountBlock, SizeIsAWrappingThirtyTwoBitProduct) {
  EXPECT_EQ(CountBlockSize(0), 0);
  EXPECT_EQ(CountBlockSize(3), 12);
  EXPECT_EQ(CountBlockSize(536'870'911), 2'147'483'644);
  EXPECT_EQ(CountBlockSize(536'870'912), -2'147'483'648LL);
  EXPECT_EQ(CountBlockSize(-1), -4);
}

TEST(MeasType, CorrectableAndRampTypes) {
  for (int type = 0; type < 256; ++type) {
    const bool correctable = type <= 12 && type != 3 && type != 4 && type != 9;
    EXPECT_EQ(IsCorrectableType(static_cast<std::uint8_t>(type)), correctable) << type;
    EXPECT_EQ(IsRampType(static_cast<std::uint8_t>(type)), type == 0 || type == 5) << type;
  }
}

TEST_P(EveryVersion, SettersChangeOnlyTheirBytesAndAnUnchangedHeaderWritesBackAsRead) {
  const std::vector<std::uint8_t> original = BuildFile(GetParam(), {Distinctive()});
  FileImage image = ImageOf(original);
  const HeaderLayout& layout = *LayoutFor(GetParam());
  RecordHeader header = ReadRecordHeader(image, layout);

  image.Seek(0);
  WriteRecordHeader(image, header);
  EXPECT_TRUE(std::equal(original.begin(), original.end(), image.Bytes().begin()));

  SetDTenabled(header, 1);
  SetDeadTime(header, FloatFromBits(0x33D6BF95U));
  image.Seek(0);
  WriteRecordHeader(image, header);
  for (std::size_t i = 0; i < original.size(); ++i) {
    const bool changed = i == static_cast<std::size_t>(layout.DTenabled) ||
                         (i >= static_cast<std::size_t>(layout.DeadTime) && i < static_cast<std::size_t>(layout.DeadTime) + 4);
    if (!changed) {
      EXPECT_EQ(image.Bytes()[i], original[i]) << "byte " << i;
    }
  }
  const std::size_t dt = static_cast<std::size_t>(layout.DeadTime);
  EXPECT_EQ(image.Bytes()[static_cast<std::size_t>(layout.DTenabled)], 1);
  EXPECT_EQ((std::array<std::uint8_t, 4>{image.Bytes()[dt], image.Bytes()[dt + 1], image.Bytes()[dt + 2], image.Bytes()[dt + 3]}),
            (std::array<std::uint8_t, 4>{0x95, 0xBF, 0xD6, 0x33}));
}

TEST_P(EveryVersion, PointCountsThatWouldWalkBackwardsOrForEverAreRefused) {
  for (const std::int32_t pointCount : {-1, -112, 536'870'910, 536'870'911, INT32_MAX}) {
    SCOPED_TRACE(pointCount);
    RecordFields bad;
    bad.PointCount = pointCount;
    FileImage image = ImageOf(BuildFile(GetParam(), {RecordFields{}, bad, RecordFields{}}));
    EXPECT_THAT([&] { WalkRecordHeaders(image, *LayoutFor(GetParam()), [](const RecordHeader&, std::int64_t) {}); },
                testing::FailsWith(ErrorKind::RangeCheck, "Range check error"));
  }
}

TEST_P(EveryVersion, TheLargestPointCountWalksPastTheEnd) {
  RecordFields huge;
  huge.PointCount = 536'870'909;
  FileImage image = ImageOf(BuildFile(GetParam(), {RecordFields{}, huge, RecordFields{}}));
  std::vector<std::int32_t> seen;
  WalkRecordHeaders(image, *LayoutFor(GetParam()), [&](const RecordHeader& h, std::int64_t) { seen.push_back(h.PointCount); });
  EXPECT_THAT(seen, ElementsAre(0, 536'870'909));
}

}  // namespace
}  // namespace binx
