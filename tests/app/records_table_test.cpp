#include "app/records_table.h"
#include "tests/support/record_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace binx::app {
namespace {

using binx::testing::BuildFile;
using binx::testing::FloatFromBits;
using binx::testing::Osl;
using binx::testing::RecordFields;
using binx::testing::Roi;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

RecordFields Identified(RecordFields r, std::int16_t position, std::int16_t run, std::string sample) {
  r.Position = position;
  r.Run = run;
  r.Set = 2;
  r.Grain = 0;
  r.Sample = std::move(sample);
  return r;
}

RecordFields Stimulated(RecordFields r, std::uint8_t lightSource, float lightPower) {
  r.LightSource = lightSource;
  r.LightPower = lightPower;
  return r;
}

// Reference 24.7 ns, one that agrees, one at 50 ns, a NaN dead time, a record without
// points (it stops every save), an XRF record and an ROI record.
class RecordsTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RecordFields zeroPoints = Osl({}, 1, 24.7e-9F);
    RecordFields xrf = Osl({5, 6});
    xrf.MeasType = 13;
    const std::vector<RecordFields> records = {
        Identified(Osl({100, 200}, 1, 24.7e-9F), 12, 3, "quartz"),
        Identified(Osl({300, 400}, 1, 24.7e-9F), 2, 1, "Pr\xC3\xBC" "fung"),
        Stimulated(Identified(Osl({500, 600}, 1, 50e-9F), 7, 1, "feld\xE4" "spar"), 4, 90.5F),
        Identified(Osl({1, 2}, 1, FloatFromBits(0x7FC00000U)), 1, 9, "tab\there"),
        zeroPoints,
        xrf,
        Roi(1)};
    File = OpenedFile{"run.binx", 8, FileImage::FromBytes(BuildFile(8, records)), {}};
    Table.SetListing(ListRecords(File), &File, ",");
  }

  std::vector<std::string> Column(const std::vector<std::size_t>& rows, int column) const {
    std::vector<std::string> texts;
    for (const std::size_t row : rows) texts.push_back(Table.Text(row, column));
    return texts;
  }

  OpenedFile File;
  RecordsTable Table;
};

TEST_F(RecordsTableTest, WritesEachCellAsTheViewShowsIt) {
  ASSERT_EQ(Table.Size(), 7U);
  const std::vector<std::size_t> all = Table.ShownRows(ColRecord, false, false);
  EXPECT_THAT(Column(all, ColRecord), ElementsAre("1", "2", "3", "4", "5", "6", "7"));
  EXPECT_THAT(Column(all, ColType), ElementsAre("1 OSL", "1 OSL", "1 OSL", "1 OSL", "1 OSL", "13 XRF", "ROI"));
  // With the locale's separator, three decimals.
  EXPECT_EQ(Table.Text(0, ColDeadTime), "24,700");
  EXPECT_EQ(Table.Text(2, ColDeadTime), "50,000");
  EXPECT_THAT(Column(all, ColAgrees), ElementsAre("ref", "yes", "no", "no", "yes", "-", "-"));
  EXPECT_EQ(Table.Text(4, ColRewrite), "no points");
  EXPECT_EQ(Table.Text(5, ColRewrite), "-");
  EXPECT_EQ(Table.Text(0, ColPosition), "12");
  EXPECT_EQ(Table.Text(0, ColRun), "3");
  EXPECT_EQ(Table.Text(0, ColSet), "2");
  // UTF-8 as it is, other bytes as Latin-1, and a tab that would split a copied row as a space.
  EXPECT_EQ(Table.Text(1, ColSample), "Pr\xC3\xBC" "fung");
  EXPECT_EQ(Table.Text(2, ColSample), "feld\xC3\xA4" "spar");
  EXPECT_EQ(Table.Text(3, ColSample), "tab here");
  EXPECT_STREQ(RecordsColumnTitle(ColRewrite), "rewrite");
  EXPECT_TRUE(LeftAligned(ColSample));
  EXPECT_FALSE(LeftAligned(ColDeadTime));
}

TEST_F(RecordsTableTest, MarksAndExplainsThoseThatDisagreeOrStopASave) {
  std::vector<bool> marked;
  for (std::size_t row = 0; row < Table.Size(); ++row) marked.push_back(Table.Marked(row));
  EXPECT_THAT(marked, ElementsAre(false, false, true, true, true, false, false));
  EXPECT_THAT(Table.ToolTip(2, ColDeadTime), HasSubstr("record 1"));
  EXPECT_THAT(Table.ToolTip(0, ColDeadTime), IsEmpty());
  EXPECT_THAT(Table.ShownRows(ColRecord, false, true), ElementsAre(2U, 3U, 4U));
}

TEST_F(RecordsTableTest, SortsByValueWithNaNLastAndFileOrderWithinARank) {
  const struct {
    int column;
    bool descending;
    std::vector<std::size_t> rows;
  } cases[] = {
      // XRF's 0, 24.7 (the ROI record's header holds it too), 50, then NaN.
      {ColDeadTime, false, {5, 0, 1, 4, 6, 2, 3}},
      {ColDeadTime, true, {3, 2, 0, 1, 4, 6, 5}},
      {ColAgrees, false, {0, 1, 4, 2, 3, 5, 6}},
      {ColRecord, true, {6, 5, 4, 3, 2, 1, 0}},
      {ColPosition, false, {3, 1, 2, 0}},
  };
  for (const auto& c : cases) {
    std::vector<std::size_t> rows = Table.ShownRows(c.column, c.descending, false);
    if (c.column == ColPosition) {
      // The records without identifying fields carry the fill pattern there.
      std::erase_if(rows, [](std::size_t r) { return r > 3; });
    }
    EXPECT_THAT(rows, ElementsAreArray(c.rows)) << RecordsColumnTitle(c.column) << (c.descending ? " down" : " up");
  }
}

TEST_F(RecordsTableTest, FollowsTheOutputSettingsInTheRewriteColumn) {
  Table.SetOutputSettings(true, 1e7L);
  EXPECT_THAT(Table.Text(0, ColRewrite), HasSubstr("Corrected count out of range"));
  EXPECT_THAT(Table.ToolTip(0, ColRewrite), HasSubstr("A save with the Output settings as they stand fails on it"));
  Table.SetOutputSettings(true, 24.7L);
  EXPECT_EQ(Table.Text(0, ColRewrite), "yes");
}

TEST_F(RecordsTableTest, CopiesRowsAsTabSeparatedLinesUnderTheTitles) {
  const std::string text = Table.TabSeparated({2, 0});
  EXPECT_EQ(text.substr(0, text.find('\n')),
            "record\toffset\ttype\tpoints\tDTenabled\tdead time (ns)\tagrees\trewrite\tposition\trun\tset\tgrain\tsample"
            "\tlight source\tpower (%)\tchannel time (s)\tpeak rate (cps)\tdead fraction stored\tdead fraction new"
            "\tlargest change (%)\tsummed change (%)");
  const std::string third = text.substr(text.find('\n') + 1, text.find('\n', text.find('\n') + 1) - text.find('\n') - 1);
  EXPECT_EQ(third, "3\t" + Table.Text(2, ColOffset) + "\t1 OSL\t2\t1\t50,000\tno\tyes\t7\t1\t2\t0\tfeld\xC3\xA4" "spar"
                   "\t4 blue diodes\t90,5\t-\t-\t-\t-\t-\t-");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
}

}  // namespace
}  // namespace binx::app

namespace binx::app {
namespace {

using ::testing::ElementsAre;

RecordImpact Figures(std::int64_t number, double peakRate, double deadFractionNew, double largestChange) {
  RecordImpact impact;
  impact.Number = number;
  impact.Correctable = true;
  impact.ChannelTimeSeconds = 0.2;
  impact.PeakRateCps = peakRate;
  impact.PeakChannel = 1;
  impact.DeadFractionStored = 0.0;
  impact.DeadFractionNew = deadFractionNew;
  impact.LargestChangePercent = largestChange;
  impact.LargestChangeChannel = 1;
  impact.TotalChangePercent = largestChange / 2;
  return impact;
}

// Four OSL records that agree, each lit otherwise, then an XRF record that takes no correction.
class RecordsTableImpactTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RecordFields xrf = Osl({5, 6});
    xrf.MeasType = 13;
    std::vector<RecordFields> records;
    const std::uint8_t sources[] = {4, 2, 7, 200};
    const float powers[] = {90.0F, 12.3F, 0.5F, 100.0F};
    for (int i = 0; i < 4; ++i) records.push_back(Stimulated(Osl({100, 200}, 1, 24.7e-9F), sources[i], powers[i]));
    records.push_back(Stimulated(xrf, 0, 0.0F));
    File = OpenedFile{"run.binx", 7, FileImage::FromBytes(BuildFile(7, records)), {}};
    Table.SetListing(ListRecords(File), &File, ",");
    Table.SetOutputSettings(true, 24.7L);
    RecordImpact none;
    none.Number = 5;
    Table.SetImpacts({Figures(1, 1.5e6, 0.037, 3.8), Figures(2, 400.0, 0.00001, 0.0001),
                      Figures(3, 2.5e7, 0.6175, -14.09), Figures(4, 9000.5, 0.0002, 0.02), none});
  }

  std::vector<std::string> Column(int column) const {
    std::vector<std::string> texts;
    for (std::size_t row = 0; row < Table.Size(); ++row) texts.push_back(Table.Text(row, column));
    return texts;
  }

  std::vector<bool> Marks() const {
    std::vector<bool> marks;
    for (std::size_t row = 0; row < Table.Size(); ++row) marks.push_back(Table.Marked(row));
    return marks;
  }

  OpenedFile File;
  RecordsTable Table;
};

TEST_F(RecordsTableImpactTest, ShowsTheStimulationAndTheFiguresWithADashWhereThereAreNone) {
  EXPECT_THAT(Column(ColLightSource),
              ElementsAre("4 blue diodes", "2 IR diodes/IR laser", "7 IR laser (single grain)", "200 -", "0 none"));
  EXPECT_THAT(Column(ColLightPower), ElementsAre("90", "12,3", "0,5", "100", "0"));
  EXPECT_THAT(Column(ColChannelTime), ElementsAre("0,2", "0,2", "0,2", "0,2", "-"));
  EXPECT_THAT(Column(ColPeakRate), ElementsAre("1500000", "400", "25000000", "9000", "-"));
  EXPECT_THAT(Column(ColDeadFractionStored), ElementsAre("0,0000", "0,0000", "0,0000", "0,0000", "-"));
  EXPECT_THAT(Column(ColDeadFractionNew), ElementsAre("0,0370", "0,0000", "0,6175", "0,0002", "-"));
  EXPECT_THAT(Column(ColLargestChange), ElementsAre("3,800", "0,000", "-14,090", "0,020", "-"));
  EXPECT_THAT(Column(ColSummedChange), ElementsAre("1,900", "0,000", "-7,045", "0,010", "-"));
  EXPECT_STREQ(RecordsColumnTitle(ColPeakRate), "peak rate (cps)");
  EXPECT_TRUE(LeftAligned(ColLightSource));
  EXPECT_FALSE(LeftAligned(ColLargestChange));
}

TEST_F(RecordsTableImpactTest, SortsTheFiguresAsNumbersWithTheAbsentLast) {
  const struct {
    int column;
    bool descending;
    std::vector<std::size_t> rows;
  } cases[] = {
      // 400 < 9000.5 < 1.5e6 < 2.5e7: as text "25000000" would sort before "400".
      {ColPeakRate, false, {1, 3, 0, 2, 4}},
      {ColPeakRate, true, {4, 2, 0, 3, 1}},
      {ColLargestChange, false, {2, 1, 3, 0, 4}},
      {ColDeadFractionNew, true, {4, 2, 0, 3, 1}},
      {ColLightPower, false, {4, 2, 1, 0, 3}},
      {ColLightSource, false, {4, 1, 0, 2, 3}},
  };
  for (const auto& c : cases) {
    EXPECT_THAT(Table.ShownRows(c.column, c.descending, false), ElementsAreArray(c.rows))
        << RecordsColumnTitle(c.column) << (c.descending ? " down" : " up");
  }
}

TEST_F(RecordsTableImpactTest, MarksByTheThresholdsTheCallerSets) {
  // Defaults: a change of 1 % or a load of 0.5.
  EXPECT_THAT(Marks(), ElementsAre(true, false, true, false, false));
  EXPECT_THAT(Table.ToolTip(2, ColRecord), HasSubstr("by -14,090 %"));
  Table.SetMarkThresholds(MarkThresholds{0.7, 20.0});
  EXPECT_THAT(Marks(), ElementsAre(false, false, false, false, false));
  Table.SetMarkThresholds(MarkThresholds{0.0001, 0.01});
  EXPECT_THAT(Marks(), ElementsAre(true, false, true, true, false));
  EXPECT_THAT(Table.ShownRows(ColRecord, false, true), ElementsAre(0U, 2U, 3U));
}

TEST_F(RecordsTableImpactTest, ASaveFailureTheFiguresFoundMarksTheRowAndFillsTheRewriteColumn) {
  std::vector<RecordImpact> impacts = Table.Impacts();
  for (RecordImpact& impact : impacts) {
    if (impact.Correctable) impact.SaveFailure = "Corrected count out of range in record " + std::to_string(impact.Number);
  }
  Table.SetImpacts(impacts);
  EXPECT_THAT(Marks(), ElementsAre(true, true, true, true, false));
  EXPECT_EQ(Table.Text(1, ColRewrite), "Corrected count out of range in record 2");
  EXPECT_EQ(Table.ToolTip(1, ColRewrite),
            "A save with the Output settings as they stand fails on it: Corrected count out of range in record 2.");
  // The column fits the longest of its texts.
  EXPECT_EQ(Table.WidestText(ColRewrite), "Corrected count out of range in record 1");
  EXPECT_EQ(Table.WidestText(ColLightSource), "7 IR laser (single grain)");
}

TEST_F(RecordsTableImpactTest, NewSettingsOrANewListingDropTheFigures) {
  Table.SetOutputSettings(true, 30.0L);
  EXPECT_THAT(Table.Impacts(), IsEmpty());
  EXPECT_THAT(Column(ColPeakRate), ElementsAre("-", "-", "-", "-", "-"));
  EXPECT_THAT(Marks(), ElementsAre(false, false, false, false, false));
}

}  // namespace
}  // namespace binx::app

namespace binx::app {
namespace {

// Four records that agree, each of 2·10^6 counts in a quarter of a second: at 1000 ns every
// corrected count leaves the 32-bit range, so no save passes any of them, whatever the
// agreement says.
TEST(RecordsTableWithFigures, RecordsASaveRefusesAreMarkedCountedAndShownByTheFilter) {
  const std::vector<RecordFields> records(4, Osl({2000000, 5}, 1, 24.7e-9F));
  const OpenedFile file{"run.binx", 8, FileImage::FromBytes(BuildFile(8, records)), {}};
  RecordsTable table;
  table.SetListing(ListRecords(file), &file, ".");
  table.SetOutputSettings(true, 1000.0L);
  ImpactSettings settings;
  settings.ApplyCorrection = true;
  settings.RequestedDeadTimeNs = 1000.0L;
  table.SetImpacts(ImpactOfFile(file, table.Listing(), settings).Records);
  EXPECT_EQ(RecordsCountLine(table.Listing(), table.Impacts(), table.MarkThresholdsInUse(), ",", "."),
            "None of 4 records disagrees with record 1; 4 stop a save");
  EXPECT_THAT(table.ShownRows(ColRecord, false, true), ElementsAre(0U, 1U, 2U, 3U));
  EXPECT_EQ(EmptyTableText(table.Listing(), table.Impacts(), table.MarkThresholdsInUse(), true, "."), "");
  EXPECT_EQ(table.Text(3, ColRewrite), "Corrected count out of range in record 4");
  EXPECT_EQ(table.ToolTip(3, ColRecord),
            "A save with the Output settings as they stand fails on it: Corrected count out of range in record 4.");
  // Again at the dead time they were corrected with, every save passes and changes nothing.
  table.SetOutputSettings(true, 24.7L);
  settings.RequestedDeadTimeNs = 24.7L;
  table.SetImpacts(ImpactOfFile(file, table.Listing(), settings).Records);
  EXPECT_EQ(RecordsCountLine(table.Listing(), table.Impacts(), table.MarkThresholdsInUse(), ",", "."),
            "All 4 records agree with record 1");
  EXPECT_EQ(table.Text(0, ColLargestChange), "0.000");
  EXPECT_EQ(table.Text(0, ColChannelTime), "0.25");
  EXPECT_EQ(table.Text(0, ColPeakRate), table.Text(3, ColPeakRate));
}

}  // namespace
}  // namespace binx::app
