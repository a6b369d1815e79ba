#include "app/records_view_content.h"
#include "tests/support/record_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace binx::app {
namespace {

using binx::testing::BuildFile;
using binx::testing::Osl;
using binx::testing::RecordFields;
using binx::testing::Roi;
using binx::testing::WithPointCount;
using ::testing::Eq;
using ::testing::IsEmpty;
using ::testing::Optional;
using ::testing::StrEq;

OpenedFile Opened(const std::vector<RecordFields>& records, int version = 8) {
  return OpenedFile{"run.binx", version, FileImage::FromBytes(BuildFile(version, records)), {}};
}

RecordFields ZeroRamp() {
  RecordFields tl = Osl({1, 2, 3});
  tl.MeasType = 0;  // TL: its channel time is the range over the ramp rate
  tl.RampRate = 0.0F;
  return tl;
}

RecordFields NanRange() {
  RecordFields r = Osl({1, 2});
  r.RangeEnd = binx::testing::FloatFromBits(0x7F800001U);  // a signalling NaN
  return r;
}

TEST(RecordsViewTitle, NamesTheFileAsOpenedOrTheLastSavesOutput) {
  const struct {
    std::optional<RecordsShown> shown;
    const char* title;
    const char* line;
  } cases[] = {
      {std::nullopt, "Records", "No file is open."},
      {RecordsShown{"/data/run 3/INPUT.binx", std::nullopt}, "Records of INPUT.binx",
       "The file /data/run 3/INPUT.binx as opened."},
      {RecordsShown{"/data/INPUT.binx", "/out/INPUT_DTmod.binx"}, "Records as saved to INPUT_DTmod.binx",
       "The records as saved to /out/INPUT_DTmod.binx, which the next save starts from."},
      {RecordsShown{"/data/Ünï.binx", "/data/sörted.binx"}, "Records as saved to sörted.binx",
       "The records as saved to /data/sörted.binx, which the next save starts from."},
  };
  for (const auto& c : cases) {
    EXPECT_THAT(RecordsTitle(c.shown), StrEq(c.title));
    EXPECT_THAT(RecordsShownLine(c.shown), StrEq(c.line));
  }
}

TEST(RecordsViewNumbers, GroupsThousandsWithTheLocalesSeparator) {
  const struct {
    std::int64_t value;
    const char* separator;
    const char* text;
  } cases[] = {
      {0, ",", "0"},          {999, ",", "999"},          {1000, ",", "1,000"},
      {33120, ",", "33,120"}, {123456, ".", "123.456"},   {1234567, "\u202F", "1\u202F234\u202F567"},
      {-1234, ",", "-1,234"}, {std::numeric_limits<std::int64_t>::min(), "", "-9223372036854775808"},
  };
  for (const auto& c : cases) EXPECT_THAT(GroupedNumber(c.value, c.separator), StrEq(c.text)) << c.value;
}

// Record 1 is the reference of every file below that has a correctable record.
TEST(RecordsViewCountLine, SaysHowManyDisagreeAndStopASaveAndWhyNothingIsMarked) {
  const RecordFields agreeing = Osl({5}, 1, 5e-9F);
  const RecordFields differing = Osl({5}, 1, 6e-9F);
  const RecordFields nanDeadTime = Osl({5}, 1, std::numeric_limits<float>::quiet_NaN());
  const RecordFields noPoints = Osl({}, 1, 5e-9F);
  RecordFields notCorrected = Osl({5});
  notCorrected.MeasType = 13 + 20;  // a type that is not corrected
  const struct {
    std::vector<RecordFields> records;
    const char* line;
    const char* emptyWhenFiltered;
  } cases[] = {
      {{agreeing}, "The only record is the reference, record 1",
       "No record is shown: none disagrees with record 1 or stops a save."},
      {std::vector<RecordFields>(720, agreeing), "All 720 records agree with record 1",
       "No record is shown: none disagrees with record 1 or stops a save."},
      {{agreeing, agreeing, notCorrected}, "All 2 correctable of 3 records agree with record 1",
       "No record is shown: none disagrees with record 1 or stops a save."},
      {{agreeing, differing, agreeing}, "1 of 3 records disagrees with record 1", ""},
      {{agreeing, differing, nanDeadTime, agreeing}, "2 of 4 records disagree with record 1", ""},
      {{agreeing, noPoints, agreeing}, "None of 3 records disagrees with record 1; 1 stops a save", ""},
      {{agreeing, differing, noPoints, ZeroRamp(), NanRange()},
       "3 of 5 records disagree with record 1; 3 stop a save", ""},
      {{notCorrected, Roi(2)}, "None of the 2 records is of a type that takes dead-time correction: there is nothing to compare",
       "No record is shown: none takes dead-time correction."},
      {{}, "No record could be read.", "The first record cannot be read."},
  };
  for (const auto& c : cases) {
    const OpenedFile file = Opened(c.records);
    const RecordListing listing = ListRecords(file);
    EXPECT_THAT(RecordsCountLine(listing, ","), StrEq(c.line));
    EXPECT_THAT(EmptyTableText(listing, true), StrEq(c.emptyWhenFiltered)) << c.line;
    if (!listing.Records.empty()) {
      EXPECT_THAT(EmptyTableText(listing, false), IsEmpty()) << c.line;
    }
  }
}

TEST(RecordsViewCountLine, SaysNothingWithoutAFile) {
  EXPECT_THAT(RecordsCountLine(RecordListing{}, ","), IsEmpty());
  EXPECT_THAT(EmptyTableText(RecordListing{}, false), StrEq("The file holds no records."));
}

TEST(RecordsViewCountLine, GroupsTheCounts) {
  RecordListing listing;
  listing.ReferenceNumber = 1;
  listing.Records.resize(33120);
  for (std::size_t i = 0; i < listing.Records.size(); ++i) {
    RecordReport& r = listing.Records[i].Report;
    r.Number = static_cast<std::int64_t>(i) + 1;
    r.Correctable = true;
    r.Agreement = i == 0 ? ReferenceAgreement::Reference : i <= 341 ? ReferenceAgreement::Differs : ReferenceAgreement::Agrees;
    r.ChannelTimeFails = i >= 1000 && i < 1003;
  }
  EXPECT_THAT(RecordsCountLine(listing, ","), StrEq("341 of 33,120 records disagree with record 1; 3 stop a save"));
}

TEST(RecordsViewMarks, MarksDisagreeingRecordsAndThoseThatStopEverySaveWithTheReason) {
  const OpenedFile file = Opened({Osl({5}, 1, 5e-9F), Osl({5}, 0, 5e-9F),
                                  Osl({5}, 1, std::numeric_limits<float>::quiet_NaN()), Osl({}, 1, 5e-9F),
                                  ZeroRamp(), NanRange(), Osl({}, 0, 0.0F), Roi(1)});
  const RecordListing listing = ListRecords(file);
  ASSERT_EQ(listing.Records.size(), 8U);
  const struct {
    bool marked;
    const char* reason;
    const char* rewrite;
  } expected[] = {
      {false, "", "yes"},
      {true, "Its DTenabled or dead time differs from those of the reference, record 1.", "yes"},
      // Its stored counts cannot be taken back to uncorrected ones, so a corrected save fails on it.
      {true, "Its dead time or that of the reference, record 1, is not a number: they cannot be compared.",
       "Invalid floating point operation"},
      {false, "It stops every save: no points.", "no points"},
      {true,
       "Its DTenabled or dead time differs from those of the reference, record 1.\n"
       "It stops every save: cannot compute channel time: division by zero.",
       "cannot compute channel time: division by zero"},
      {true,
       "Its DTenabled or dead time differs from those of the reference, record 1.\n"
       "It stops every save: cannot compute channel time: invalid operation.",
       "cannot compute channel time: invalid operation"},
      {true,
       "Its DTenabled or dead time differs from those of the reference, record 1.\n"
       "It stops every save: no points.",
       "no points"},
      {false, "", "-"},
  };
  for (std::size_t i = 0; i < listing.Records.size(); ++i) {
    const ListedRecord& record = listing.Records[i];
    // Record 4 agrees, yet stops every save.
    const bool marked = i == 3 ? true : expected[i].marked;
    EXPECT_EQ(IsMarked(record), marked) << "record " << i + 1;
    EXPECT_THAT(MarkReason(record, listing.ReferenceNumber), StrEq(expected[i].reason)) << "record " << i + 1;
    EXPECT_THAT(RewriteText(record, SaveFailure(file, record, true, 24.7L)), StrEq(expected[i].rewrite))
        << "record " << i + 1;
  }
}

TEST(RecordsViewSaveFailure, ARecordWhoseSaveWouldFailWithTheSettingsSaysSo) {
  // Two million counts in one second: at 1000 ns the count rate times the dead time is 2.
  const OpenedFile file = Opened({Osl({5}), WithPointCount(Osl({2000000}), 1), Osl({}), Osl({1, 2})});
  const RecordListing listing = ListRecords(file);
  ASSERT_EQ(listing.Records.size(), 4U);
  const ListedRecord& bright = listing.Records[1];
  const struct {
    bool apply;
    std::optional<Extended> ns;
    std::optional<std::string> bright;
  } cases[] = {
      {true, 1000.0L, "Corrected count out of range in record 2"},
      {true, 24.7L, std::nullopt},
      {false, 1000.0L, std::nullopt},
      {true, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<std::string> failure = SaveFailure(file, bright, c.apply, c.ns);
    EXPECT_EQ(failure, c.bright);
    EXPECT_THAT(RewriteText(bright, failure), StrEq(c.bright.value_or("yes")));
    // A record that stops every save does so whatever the settings, a dimmer one never here.
    EXPECT_THAT(SaveFailure(file, listing.Records[2], c.apply, c.ns), Optional(std::string("no points")));
    EXPECT_EQ(SaveFailure(file, listing.Records[3], c.apply, c.ns), std::nullopt);
  }
}

TEST(RecordsViewLegend, SaysHowTheSavedCountsAreComputed) {
  const struct {
    bool apply;
    std::optional<Extended> ns;
    const char* separator;
    const char* legend;
  } cases[] = {
      {true, 24.7L, ".", "as saved with 24.7 ns"},
      {true, 24.7L, ",", "as saved with 24,7 ns"},
      {true, 1000.0L, ",", "as saved with 1000 ns"},
      {true, 0.0L, ".", "as saved with 0 ns"},
      {true, 0.125L, "\u066B", "as saved with 0\u066B125 ns"},
      {false, 24.7L, ".", "as saved, uncorrected"},
      {false, std::nullopt, ".", "as saved, uncorrected"},
      {true, std::nullopt, ".", "as saved"},
  };
  for (const auto& c : cases) EXPECT_THAT(SavedLegend(c.apply, c.ns, c.separator), StrEq(c.legend));
  EXPECT_THAT(kMarkedFilterText, StrEq("Only records that disagree or stop a save"));
}

}  // namespace
}  // namespace binx::app
