#include "app/record_counts.h"
#include "core/binx_error.h"
#include "core/dead_time_rewrite.h"
#include "core/record_report.h"
#include "tests/support/record_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace binx::app {
namespace {

using binx::testing::BuildFile;
using binx::testing::HeaderSizeOf;
using binx::testing::RecordFields;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::Field;
using ::testing::IsEmpty;
using ::testing::Optional;
using ::testing::Property;
using ::testing::StrEq;

auto IsError(ErrorKind kind, const std::string& message) {
  return Optional(AllOf(Property(&BinxError::Kind, kind), Property(&BinxError::what, StrEq(message))));
}

RecordFields Record(std::uint8_t type, std::vector<std::int32_t> counts, std::uint8_t dtEnabled = 0,
                    float deadTime = 0.0F) {
  RecordFields r;
  r.MeasType = type;
  r.RangeEnd = 1.0F;
  r.DTenabled = dtEnabled;
  r.DeadTime = deadTime;
  r.Counts = std::move(counts);
  return r;
}

OpenedFile Opened(int version, const std::vector<std::uint8_t>& bytes) {
  return OpenedFile{"run.binx", version, FileImage::FromBytes(bytes), {}};
}

// The counts of each record of image, in file order, read back through the listing.
std::vector<std::vector<std::int32_t>> CountsOf(const OpenedFile& file) {
  std::vector<std::vector<std::int32_t>> all;
  for (const ListedRecord& r : ListRecords(file).Records) all.push_back(ReadRecordCounts(file, r.Report, false, 0).Stored);
  return all;
}

class RecordCountsTest : public ::testing::TestWithParam<int> {};

TEST_P(RecordCountsTest, SavedCountsAreTheSavesAndTheLoadedImageStaysAsItWas) {
  const int v = GetParam();
  const std::vector<std::uint8_t> bytes =
      BuildFile(v, {Record(13, {5, 6}, 1, 5e-9F), Record(2, {0, 1000, 1000000, 2000000}),
                    Record(1, {40000, 300000, 7}, 1, 24.7e-9F)});
  const OpenedFile file = Opened(v, bytes);
  const std::int64_t positionBefore = file.Image.Position();
  const RecordListing listing = ListRecords(file);
  ASSERT_EQ(listing.Records.size(), 3U);

  const RecordCounts counts = ReadRecordCounts(file, listing.Records[1].Report, true, 100.0L);
  EXPECT_EQ(counts.Time.Seconds, 0.25);
  EXPECT_EQ(counts.Time.Fault, FpFault::None);
  EXPECT_THAT(counts.Stored, ElementsAre(0, 1000, 1000000, 2000000));
  EXPECT_THAT(counts.Saved, ElementsAre(0, 1000, 1666667, 10000000));
  EXPECT_EQ(counts.RewriteError, std::nullopt);

  // Record by record, what the whole file's rewrite writes, undo of a corrected record and a
  // record the rewrite leaves alone included.
  OpenedFile saved = Opened(v, bytes);
  RewriteDeadTime(saved.Image, v, true, 30.0L);
  const std::vector<std::vector<std::int32_t>> expected = CountsOf(saved);
  for (std::size_t i = 0; i < listing.Records.size(); ++i) {
    EXPECT_THAT(ReadRecordCounts(file, listing.Records[i].Report, true, 30.0L).Saved, ElementsAreArray(expected[i]))
        << "record " << i + 1;
  }

  EXPECT_THAT(file.Image.Bytes(), ElementsAreArray(bytes));
  EXPECT_EQ(file.Image.Position(), positionBefore);
}

TEST_P(RecordCountsTest, AFailingRewriteGivesItsErrorAndNoSavedCounts) {
  const int v = GetParam();
  RecordFields rampWithoutRate = Record(0, {10, 20});
  rampWithoutRate.RampRate = 0.0F;
  RecordFields noRange = Record(1, {10, 20});
  noRange.RangeEnd = binx::testing::FloatFromBits(0x7F800001U);  // a signalling NaN
  const OpenedFile file = Opened(v, BuildFile(v, {Record(1, {10}), Record(1, {}), rampWithoutRate, noRange,
                                                  Record(1, {100, 400000})}));
  const RecordListing listing = ListRecords(file);
  ASSERT_EQ(listing.Records.size(), 5U);
  std::vector<std::string> refusals;
  for (const ListedRecord& r : listing.Records) refusals.push_back(RewriteRefusal(r));
  EXPECT_THAT(refusals, ElementsAre("", "no points", "cannot compute channel time: division by zero",
                                    "cannot compute channel time: invalid operation", ""));

  const RecordCounts none = ReadRecordCounts(file, listing.Records[1].Report, true, 24.7L);
  EXPECT_THAT(none.RewriteError, IsError(ErrorKind::DivisionByZero, "Floating point division by zero"));
  EXPECT_THAT(none.Saved, IsEmpty());

  // 400,000 counts in 0.5 s with 2 µs of dead time leave no live time: the message names the
  // record as the file numbers it, not as the first of the copy.
  const RecordCounts tooMany = ReadRecordCounts(file, listing.Records[4].Report, true, 2000.0L);
  EXPECT_THAT(tooMany.RewriteError, IsError(ErrorKind::CountOutOfRange, "Corrected count out of range in record 5"));
  EXPECT_THAT(tooMany.Stored, ElementsAre(100, 400000));
  EXPECT_THAT(tooMany.Saved, IsEmpty());
}

TEST_P(RecordCountsTest, AListingStoppedByADamagedHeaderKeepsTheRecordsBeforeIt) {
  const int v = GetParam();
  std::vector<std::uint8_t> bytes = BuildFile(v, {Record(1, {1, 2}), Record(1, {3}, 1, 1e-8F), Record(1, {4})});
  bytes.resize(bytes.size() - static_cast<std::size_t>(HeaderSizeOf(v)));
  bytes.resize(bytes.size() + 10);
  const RecordListing listing = ListRecords(Opened(v, bytes));
  EXPECT_THAT(listing.Records, ElementsAre(Field(&ListedRecord::Report, Field(&RecordReport::Number, 1)),
                                           Field(&ListedRecord::Report, Field(&RecordReport::Number, 2))));
  EXPECT_EQ(listing.ReferenceNumber, 1);
  EXPECT_EQ(StopText(listing), "The listing stops at record 3: Stream read error.");
}

INSTANTIATE_TEST_SUITE_P(Versions, RecordCountsTest, ::testing::Values(6, 7, 8));

TEST(LargestChangePercent, OverTheCountsThatWereNotZero) {
  EXPECT_THAT(LargestChangePercent({0, 1000, 1000000, 2000000}, {0, 1000, 1666667, 10000000}), Optional(400.0));
  EXPECT_THAT(LargestChangePercent({-50, 0}, {-25, 7}), Optional(50.0));
  EXPECT_EQ(LargestChangePercent({0, 0}, {0, 3}), std::nullopt);
}

}  // namespace
}  // namespace binx::app
