#include "app/overlay_content.h"
#include "app/path_text.h"
#include "app/records_plot.h"
#include "app/records_view_content.h"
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
using binx::testing::Curve;
using binx::testing::Osl;
using binx::testing::RecordFields;
using binx::testing::Roi;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StrEq;

// TL 0 .. 500 °C in four channels, a second TL 100 .. 300 °C, an OSL record, an XRF record,
// an ROI record and a bright TL record that a dead time of 1000 ns cannot correct.
OpenedFile Fixture() {
  RecordFields xrf = Osl({5, 6});
  xrf.MeasType = 13;
  return OpenedFile{PathFromUtf8("/data/Pr\xC3\xBC" "fung.binx"), 8,
                    FileImage::FromBytes(BuildFile(
                        8, {Curve(0, 0, 500, 5, {100, 400, 900, 200}), Curve(0, 100, 300, 5, {50, 2000, 10}),
                            Osl({10, 20, 30}), xrf, Roi(1), Curve(0, 0, 10, 5, {2000000000, 5})})),
                    {}};
}

PlotSettings Corrected(long double ns) { return {true, ns, {}, ",", std::nullopt}; }

class RecordsPlotTest : public ::testing::Test {
 protected:
  OpenedFile File = Fixture();
  RecordListing Listing = ListRecords(File);
};

TEST_F(RecordsPlotTest, SaysWhyNothingIsPlotted) {
  const struct {
    const OpenedFile* file;
    std::vector<std::size_t> rows;
    const char* note;
  } cases[] = {
      {nullptr, {0}, "No file is open."},
      {&File, {}, "Select a record to plot its counts."},
      {&File, {3, 0}, "Record 4 is XRF: its counts are not corrected."},
      {&File, {4}, "Record 5 is ROI: region definitions, no counts."},
  };
  for (const auto& c : cases) {
    const RecordsPlot plot = PlotOfRows(c.file, Listing, c.rows, Corrected(24.7L));
    EXPECT_FALSE(plot.Content.has_value()) << c.note;
    EXPECT_THAT(plot.Note, StrEq(c.note));
    EXPECT_FALSE(plot.Export.has_value());
  }
}

TEST_F(RecordsPlotTest, OneRecordHasTwoColoursAndTheStoredCurveThinOverTheSaved) {
  const RecordsPlot plot = PlotOfRows(&File, Listing, {0}, Corrected(24.7L));
  ASSERT_TRUE(plot.Content.has_value());
  const OverlayContent& content = *plot.Content;
  ASSERT_EQ(content.Records.size(), 1U);
  const OverlaidRecord& r = content.Records[0];
  EXPECT_EQ(content.Quantity, XQuantity::Celsius);
  // The scales are the record's own.
  EXPECT_EQ(content.XScale, r.Content.XScale);
  EXPECT_EQ(content.CountScale, r.Content.CountScale);
  EXPECT_EQ(content.ChangeScale, r.Content.ChangeScale);
  EXPECT_EQ(content.XScale, (AxisScale{0, 500, 100}));
  EXPECT_LT(r.Stored.Width, r.Saved.Width);
  EXPECT_NE(r.Stored.Colour, r.Saved.Colour);
  EXPECT_EQ(r.StoredName, "as stored");
  EXPECT_EQ(r.SavedName, "as saved with 24,7 ns");
  EXPECT_THAT(plot.Note, IsEmpty());
  ASSERT_TRUE(plot.Export.has_value());
  EXPECT_EQ(plot.Export->FileName, "/data/Pr\xC3\xBC" "fung.binx");
  EXPECT_EQ(plot.Export->Record, 1);
  EXPECT_EQ(plot.Export->DeadTimeNs, 24.7);
}

TEST_F(RecordsPlotTest, OverlaysRecordsOfOneQuantityEachInItsColour) {
  // The current record first; the OSL, XRF and ROI records are left out, each said why.
  const RecordsPlot plot = PlotOfRows(&File, Listing, {1, 0, 2, 3, 4}, Corrected(24.7L));
  ASSERT_TRUE(plot.Content.has_value());
  const OverlayContent& content = *plot.Content;
  ASSERT_EQ(content.Records.size(), 2U);
  EXPECT_EQ(content.Records[0].Number, 2);
  EXPECT_EQ(content.Records[1].Number, 1);
  EXPECT_EQ(content.Records[0].StoredName, "record 2 as stored");
  EXPECT_EQ(content.Records[1].SavedName, "record 1 as saved with 24,7 ns");
  EXPECT_EQ(content.Records[0].Stored.Colour, content.Records[0].Saved.Colour);
  EXPECT_NE(content.Records[0].Stored.Colour, content.Records[1].Stored.Colour);
  // Scales that hold both: 0 .. 500 °C and up to the second record's 2000 counts.
  EXPECT_EQ(content.XScale, (AxisScale{0, 500, 100}));
  EXPECT_GE(content.CountScale.High, 2000);
  EXPECT_EQ(plot.Note,
            "Record 4 has no corrected counts to overlay.\n"
            "Record 5 has no corrected counts to overlay.\n"
            "Record 3 is plotted against time, not against temperature: it is not overlaid.");
  // 150 °C is in the first of record 2's channels, 66.7 °C wide, and the second of record 1's.
  EXPECT_EQ(OverlayReadout(content, 150.0, ","),
            "record 2, channel 1 at 133,3 °C: stored 50, saved 50\n"
            "record 1, channel 2 at 187,5 °C: stored 400, saved 400");
  EXPECT_EQ(OverlayReadout(content, 400.0, ","), "record 1, channel 4 at 437,5 °C: stored 200, saved 200");
}

TEST_F(RecordsPlotTest, KeepsTheStoredCountsOfARecordASaveFailsOn) {
  RecordsPlot plot = PlotOfRows(&File, Listing, {5}, Corrected(1000.0L));
  ASSERT_TRUE(plot.Content.has_value());
  EXPECT_THAT(plot.Note, StrEq("Record 6 cannot be rewritten: Corrected count out of range in record 6."));
  const OverlaidRecord& r = plot.Content->Records.at(0);
  EXPECT_THAT(r.Counts.Stored, ElementsAre(2000000000, 5));
  EXPECT_THAT(r.Counts.Saved, IsEmpty());
  EXPECT_THAT(r.SavedName, IsEmpty());
  ASSERT_FALSE(r.Content.Marks.empty());
  EXPECT_THAT(OverlayMarkText(*plot.Content, 0, r.Content.Marks[0]), HasSubstr("channel 1: 2000000000 counts"));
  // Without a dead time to save with, the stored counts alone, said once for the overlay.
  plot = PlotOfRows(&File, Listing, {0, 1}, PlotSettings{true, std::nullopt, "Not a number.", ",", std::nullopt});
  ASSERT_TRUE(plot.Content.has_value());
  EXPECT_THAT(plot.Note, StrEq("No counts as saved: Not a number."));
  for (const OverlaidRecord& each : plot.Content->Records) EXPECT_THAT(each.Counts.Saved, IsEmpty());
  EXPECT_THAT(OverlayMarkText(*plot.Content, 1, ChannelMark{0, 7, 0.6, ChannelRisk::Near, "why"}),
              StrEq("record 2, channel 1: 7 counts; why"));
}

// Ten OSL records at positions 11 .. 20 (run 2, set 3) with a TL record between them, as
// record 4: it is plotted against temperature and takes no place of the eight.
class RecordsOverlayTest : public ::testing::Test {
 protected:
  static OpenedFile Make() {
    std::vector<RecordFields> records;
    for (std::int16_t i = 0; i < 10; ++i) {
      RecordFields osl = Osl({1, 2, 3});
      osl.Position = static_cast<std::int16_t>(11 + i);
      osl.Run = 2;
      osl.Set = 3;
      records.push_back(osl);
      if (i == 2) records.push_back(Curve(0, 0, 500, 5, {100, 400, 900, 200}));
    }
    return OpenedFile{"run.binx", 8, FileImage::FromBytes(BuildFile(8, records)), {}};
  }
  OpenedFile File = Make();
  RecordListing Listing = ListRecords(File);
};

TEST_F(RecordsOverlayTest, DropsAnotherQuantityBeforeTakingTheEightAndNamesThoseLeftOut) {
  const struct {
    const char* name;
    std::vector<std::size_t> rows;  // listing rows; record number = row + 1
    std::vector<std::int64_t> plotted;
    const char* note;
  } cases[] = {
      {"the TL record among the first eight",
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
       {1, 2, 3, 5, 6, 7, 8, 9},
       "Record 4 is plotted against temperature, not against time: it is not overlaid.\n"
       "Only the first 8 selected records are overlaid: records 10 and 11 are not."},
      {"one left out",
       {10, 9, 8, 7, 6, 5, 4, 2, 1},
       {11, 10, 9, 8, 7, 6, 5, 3},
       "Only the first 8 selected records are overlaid: record 2 is not."},
      {"eight and the TL record",
       {3, 0, 1, 2, 4, 5, 6, 7, 8},
       {4},
       "Record 1 is plotted against time, not against temperature: it is not overlaid.\n"
       "Record 2 is plotted against time, not against temperature: it is not overlaid.\n"
       "Record 3 is plotted against time, not against temperature: it is not overlaid.\n"
       "Record 5 is plotted against time, not against temperature: it is not overlaid.\n"
       "Record 6 is plotted against time, not against temperature: it is not overlaid.\n"
       "Record 7 is plotted against time, not against temperature: it is not overlaid.\n"
       "Record 8 is plotted against time, not against temperature: it is not overlaid.\n"
       "Record 9 is plotted against time, not against temperature: it is not overlaid."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RecordsPlot plot = PlotOfRows(&File, Listing, c.rows, Corrected(24.7L));
    ASSERT_TRUE(plot.Content.has_value());
    std::vector<std::int64_t> numbers;
    for (const OverlaidRecord& r : plot.Content->Records) numbers.push_back(r.Number);
    EXPECT_EQ(numbers, c.plotted);
    EXPECT_EQ(plot.Note, c.note);
  }
}

TEST_F(RecordsOverlayTest, ReadsTheCountsOfThePlottedRecordsOnlyAndEachHasItsOwnColour) {
  const RecordsPlot plot = PlotOfRows(&File, Listing, {0, 1, 2, 4, 5, 6, 7, 8, 9, 10}, Corrected(24.7L));
  ASSERT_TRUE(plot.Content.has_value());
  ASSERT_EQ(plot.Content->Records.size(), kMostOverlaid);
  std::vector<std::uint32_t> colours;
  for (const OverlaidRecord& r : plot.Content->Records) {
    EXPECT_THAT(r.Counts.Stored, ElementsAre(1, 2, 3)) << r.Number;
    colours.push_back(r.Stored.Colour);
  }
  std::sort(colours.begin(), colours.end());
  EXPECT_EQ(std::unique(colours.begin(), colours.end()), colours.end());
  EXPECT_EQ(plot.Content->Records[0].Label, "record 1 (position 11, run 2, set 3)");
  EXPECT_EQ(plot.Content->Records[7].Label, "record 9 (position 18, run 2, set 3)");
  EXPECT_THAT(plot.Content->LeftOut, ElementsAre(10, 11));
}

TEST(RecordsOverlayLarge, LooksAtTheFirstRowsOfALargeSelectionOnly) {
  const std::vector<RecordFields> records(kMostLookedAt + 6, Osl({1, 2, 3}));
  const OpenedFile file{"run.binx", 8, FileImage::FromBytes(BuildFile(8, records)), {}};
  const RecordListing listing = ListRecords(file);
  std::vector<std::size_t> rows(records.size());
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = i;
  const RecordsPlot plot = PlotOfRows(&file, listing, rows, Corrected(24.7L));
  ASSERT_TRUE(plot.Content.has_value());
  EXPECT_EQ(plot.Content->Records.size(), kMostOverlaid);
  EXPECT_EQ(plot.Content->LeftOut.size(), kMostLookedAt - kMostOverlaid);
  EXPECT_THAT(plot.Note, HasSubstr("records 9, 10, "));
  EXPECT_THAT(plot.Note, HasSubstr(" and 64 are not.\n6 further selected records are not overlaid."));
}

// A dim OSL record and a bright one, stored corrected with 10 ns.
TEST(RecordsCompare, TheCurrentRecordShowsItsCountsWithEachDeadTime) {
  const OpenedFile file{"run.binx", 8,
                        FileImage::FromBytes(BuildFile(8, {Osl({1000, 50000, 20}, 1, 10e-9F), Osl({3, 4})})), {}};
  const RecordListing listing = ListRecords(file);
  PlotSettings settings = Corrected(24.7L);
  settings.CompareDeadTimeNs = 30.5L;
  const RecordsPlot plot = PlotOfRows(&file, listing, {0, 1}, settings);
  ASSERT_TRUE(plot.Content.has_value());
  ASSERT_EQ(plot.Content->Records.size(), 2U);
  const OverlaidRecord& current = plot.Content->Records[0];
  ASSERT_EQ(current.Extra.size(), 2U);
  EXPECT_EQ(current.Extra[0].Name, "as uncorrected");
  EXPECT_EQ(current.Extra[1].Name, "as corrected with 30,5 ns");
  // Each as a rewrite with that dead time writes the record.
  EXPECT_EQ(current.Extra[0].Counts, ReadRecordCounts(file, listing.Records[0].Report, false, 0.0L).Saved);
  EXPECT_EQ(current.Extra[1].Counts, ReadRecordCounts(file, listing.Records[0].Report, true, 30.5L).Saved);
  EXPECT_EQ(current.Counts.Saved, ReadRecordCounts(file, listing.Records[0].Report, true, 24.7L).Saved);
  EXPECT_NE(current.Extra[0].Counts, current.Counts.Stored);
  EXPECT_NE(current.Extra[1].Counts, current.Counts.Saved);
  EXPECT_NE(current.Extra[0].Style.Colour, current.Extra[1].Style.Colour);
  EXPECT_THAT(plot.Content->Records[1].Extra, IsEmpty());
  EXPECT_THAT(plot.Note, IsEmpty());

  // No compared dead time, or no correction to compare it with: no further curves.
  PlotSettings uncorrected = settings;
  uncorrected.ApplyCorrection = false;
  PlotSettings unread = settings;
  unread.RequestedDeadTimeNs.reset();
  for (const PlotSettings& each : {Corrected(24.7L), uncorrected, unread}) {
    const RecordsPlot without = PlotOfRows(&file, listing, {0}, each);
    ASSERT_TRUE(without.Content.has_value());
    EXPECT_THAT(without.Content->Records.at(0).Extra, IsEmpty());
  }
}

}  // namespace
}  // namespace binx::app
