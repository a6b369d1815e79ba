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

PlotSettings Corrected(long double ns) { return {true, ns, {}, ","}; }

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
  plot = PlotOfRows(&File, Listing, {0, 1}, PlotSettings{true, std::nullopt, "Not a number.", ","});
  ASSERT_TRUE(plot.Content.has_value());
  EXPECT_THAT(plot.Note, StrEq("No counts as saved: Not a number."));
  for (const OverlaidRecord& each : plot.Content->Records) EXPECT_THAT(each.Counts.Saved, IsEmpty());
  EXPECT_THAT(OverlayMarkText(*plot.Content, 1, ChannelMark{0, 7, 0.6, ChannelRisk::Near, "why"}),
              StrEq("record 2, channel 1: 7 counts; why"));
}

TEST_F(RecordsPlotTest, OverlaysAtMostEightRecords) {
  std::vector<RecordFields> records(10, Osl({1, 2, 3}));
  const OpenedFile file{"run.binx", 8, FileImage::FromBytes(BuildFile(8, records)), {}};
  const RecordListing listing = ListRecords(file);
  const RecordsPlot plot = PlotOfRows(&file, listing, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, Corrected(24.7L));
  ASSERT_TRUE(plot.Content.has_value());
  EXPECT_EQ(plot.Content->Records.size(), kMostOverlaid);
  EXPECT_EQ(plot.Note, "Only the first 8 selected records are overlaid.");
  std::vector<std::uint32_t> colours;
  for (const OverlaidRecord& r : plot.Content->Records) colours.push_back(r.Stored.Colour);
  std::sort(colours.begin(), colours.end());
  EXPECT_EQ(std::unique(colours.begin(), colours.end()), colours.end());
}

}  // namespace
}  // namespace binx::app
