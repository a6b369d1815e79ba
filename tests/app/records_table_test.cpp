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
