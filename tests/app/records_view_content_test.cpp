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

namespace binx::app {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The figures a save's walk gives a record, made by hand: the marks are decided here, the
// figures elsewhere.
RecordImpact Figures(std::int64_t number, std::optional<double> deadFractionNew, std::optional<double> largestChange,
                     std::optional<std::string> saveFailure = std::nullopt) {
  RecordImpact impact;
  impact.Number = number;
  impact.Correctable = true;
  impact.PeakChannel = 2;
  impact.DeadFractionNew = deadFractionNew;
  impact.LargestChangePercent = largestChange;
  impact.LargestChangeChannel = 3;
  impact.SaveFailure = std::move(saveFailure);
  return impact;
}

const char* const kOutOfRange = "Corrected count out of range in record 1";

TEST(RecordsViewImpactMarks, MarksEveryReasonASaveStopsAndTheFiguresFromTheirThresholds) {
  const OpenedFile file = Opened({Osl({5, 6, 7}, 1, 5e-9F), Osl({5, 6, 7}, 1, 6e-9F), Osl({}, 1, 5e-9F)});
  const RecordListing listing = ListRecords(file);
  const ListedRecord& reference = listing.Records[0];
  const ListedRecord& differing = listing.Records[1];
  const ListedRecord& noPoints = listing.Records[2];
  const MarkThresholds defaults;
  const struct {
    const char* name;
    const ListedRecord* record;
    std::optional<RecordImpact> impact;
    MarkThresholds thresholds;
    std::vector<MarkKind> kinds;
  } cases[] = {
      {"without figures, as before", &reference, std::nullopt, defaults, {}},
      {"below both thresholds", &reference, Figures(1, 0.4999, 0.999), defaults, {}},
      {"at the load threshold", &reference, Figures(1, 0.5, 0.0), defaults, {MarkKind::LoadHigh}},
      {"a change of exactly 1 %", &reference, Figures(1, 0.0, 1.0), defaults, {MarkKind::ChangeLarge}},
      {"a change down counts by its size", &reference, Figures(1, 0.0, -14.09), defaults, {MarkKind::ChangeLarge}},
      {"thresholds the user set", &reference, Figures(1, 0.3, 0.2), MarkThresholds{0.25, 0.1},
       {MarkKind::LoadHigh, MarkKind::ChangeLarge}},
      {"a count out of range stops the save", &reference, Figures(1, 0.2, 50.0, kOutOfRange), defaults,
       {MarkKind::SaveFails}},
      {"disagrees and fails", &differing, Figures(2, std::nullopt, std::nullopt, kOutOfRange), defaults,
       {MarkKind::DeadTimeDiffers, MarkKind::SaveFails}},
      {"stops every save, once", &noPoints, Figures(3, std::nullopt, std::nullopt, "no points"), defaults,
       {MarkKind::StopsEverySave}},
  };
  for (const auto& c : cases) {
    const RecordImpact* impact = c.impact ? &*c.impact : nullptr;
    EXPECT_THAT(MarkKinds(*c.record, impact, c.thresholds), ElementsAreArray(c.kinds)) << c.name;
    EXPECT_EQ(IsMarked(*c.record, impact, c.thresholds), !c.kinds.empty()) << c.name;
  }
}

TEST(RecordsViewImpactMarks, FiguresOfAnotherRecordMarkNothing) {
  const OpenedFile file = Opened({Osl({5}, 1, 5e-9F), Osl({5}, 1, 5e-9F)});
  const RecordListing listing = ListRecords(file);
  const std::vector<RecordImpact> stale = {Figures(2, 0.9, 50.0), Figures(1, 0.9, 50.0)};
  EXPECT_EQ(ImpactOf(stale, listing, 0), nullptr);
  EXPECT_EQ(ImpactOf(stale, listing, 1), nullptr);
  EXPECT_EQ(ImpactOf({Figures(1, 0.9, 50.0)}, listing, 1), nullptr);
  const std::vector<RecordImpact> fresh = {Figures(1, 0.9, 50.0), Figures(2, 0.9, 50.0)};
  EXPECT_EQ(ImpactOf(fresh, listing, 1), &fresh[1]);
}

// Four records that agree, each with a count a save would take out of range: nothing agrees
// in a useful sense, and the filter must show all four.
TEST(RecordsViewImpactCountLine, CountsEveryReasonASaveStopsAndWhatTheFiguresMark) {
  const OpenedFile file = Opened({Osl({5}, 1, 5e-9F), Osl({5}, 1, 5e-9F), Osl({5}, 1, 6e-9F), Osl({5}, 1, 5e-9F)});
  const RecordListing listing = ListRecords(file);
  const auto failing = [](std::int64_t n) { return Figures(n, std::nullopt, std::nullopt, kOutOfRange); };
  const struct {
    const char* name;
    std::vector<RecordImpact> impacts;
    MarkThresholds thresholds;
    const char* line;
    const char* empty;
  } cases[] = {
      {"without figures, as before", {}, {}, "1 of 4 records disagrees with record 1", ""},
      {"all four fail", {failing(1), failing(2), failing(3), failing(4)}, {},
       "1 of 4 records disagrees with record 1; 4 stop a save", ""},
      {"changes and loads", {Figures(1, 0.6, 2.0), Figures(2, 0.1, -3.5), Figures(3, 0.0, 0.5), Figures(4, 0.7, 0.2)},
       {}, "1 of 4 records disagrees with record 1; 2 change a count by 1 % or more; 2 load a channel to 0,5 or more",
       ""},
      {"one at a threshold the user set", {Figures(1, 0.1, 0.3), Figures(2, 0.0, 0.0), Figures(3, 0.0, 0.0),
                                           Figures(4, 0.0, 0.0)},
       MarkThresholds{0.5, 0.25}, "1 of 4 records disagrees with record 1; 1 changes a count by 0,25 % or more", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RecordsCountLine(listing, c.impacts, c.thresholds, ".", ","), c.line) << c.name;
    EXPECT_EQ(EmptyTableText(listing, c.impacts, c.thresholds, true, ","), c.empty) << c.name;
  }
}

TEST(RecordsViewImpactCountLine, SaysNothingIsMarkedOnlyWhenNothingIs) {
  const OpenedFile file = Opened({Osl({5}, 1, 5e-9F), Osl({5}, 1, 5e-9F), Osl({5}, 1, 5e-9F), Osl({5}, 1, 5e-9F)});
  const RecordListing listing = ListRecords(file);
  std::vector<RecordImpact> quiet;
  for (std::int64_t n = 1; n <= 4; ++n) quiet.push_back(Figures(n, 0.01, 0.2));
  EXPECT_EQ(RecordsCountLine(listing, quiet, {}, ",", "."), "All 4 records agree with record 1");
  EXPECT_EQ(EmptyTableText(listing, quiet, {}, true, "."),
            "No record is shown: none disagrees with record 1, stops a save, changes a count by 1 % or more or loads "
            "a channel to 0.5 or more.");
  EXPECT_EQ(EmptyTableText(listing, quiet, {}, false, "."), "");
  std::vector<RecordImpact> failing = quiet;
  for (RecordImpact& impact : failing) impact.SaveFailure = kOutOfRange;
  EXPECT_EQ(RecordsCountLine(listing, failing, {}, ",", "."), "None of 4 records disagrees with record 1; 4 stop a save");
  EXPECT_EQ(EmptyTableText(listing, failing, {}, true, "."), "");
  failing[2].SaveFailure.reset();
  EXPECT_EQ(RecordsCountLine(listing, failing, {}, ",", "."), "None of 4 records disagrees with record 1; 3 stop a save");
}

TEST(RecordsViewImpactReason, NamesTheValueThatDiffersAndTheFigureThatReachedItsThreshold) {
  const OpenedFile file = Opened({Osl({5}, 1, 24.7e-9F), Osl({5}, 0, 24.7e-9F), Osl({5}, 1, 30e-9F), Osl({5}, 0, 0.0F),
                                  Osl({5}, 1, binx::testing::FloatFromBits(binx::testing::BitsOf(24.7e-9F) + 1)), Osl({5}, 1, 24.7e-9F)});
  const RecordListing listing = ListRecords(file);
  const MarkThresholds defaults;
  const struct {
    std::size_t row;
    std::optional<RecordImpact> impact;
    const char* reason;
  } cases[] = {
      {0, std::nullopt, ""},
      {1, std::nullopt, "Its DTenabled, 0, differs from that of the reference, record 1: 1."},
      {2, std::nullopt, "Its dead time, 30,000 ns, differs from that of the reference, record 1: 24,700 ns."},
      {3, std::nullopt,
       "Its DTenabled and dead time, 0 and 0,000 ns, differ from those of the reference, record 1: 1 and 24,700 ns."},
      // Alike at the column's three decimals, so told in full.
      {4, std::nullopt, "Its dead time, 24,700002 ns, differs from that of the reference, record 1: 24,7000003 ns."},
      {5, Figures(6, 0.625, 14.09),
       "The new dead time loads channel 2 to 0,6250, 0,5 or more; from a load of 0,5 on the correction at least "
       "doubles a count.\nA save changes channel 3 by 14,090 %, 1 % or more."},
      {5, Figures(6, 0.9, 14.09, kOutOfRange),
       "A save with the Output settings as they stand fails on it: Corrected count out of range in record 1."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MarkReason(listing.Records[c.row], listing, c.impact ? &*c.impact : nullptr, defaults, ","), c.reason)
        << c.row;
  }
}

}  // namespace
}  // namespace binx::app
