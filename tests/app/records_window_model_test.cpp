#include "app/records_window_model.h"

#include "app/main_window_model.h"
#include "app/path_text.h"
#include "app/record_impact.h"
#include "core/dead_time_rewrite.h"
#include "core/file_image.h"
#include "tests/app/temp_dir.h"
#include "tests/support/record_builder.h"
#include "tests/support/silent_dialogs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace binx::app {
namespace {

using binx::testing::BuildFile;
using binx::testing::Osl;
using binx::testing::RecordFields;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::Optional;

constexpr float kDeadTime = 24.7e-9F;

// Six records: the reference, one that agrees, two that disagree (3 and 5), a second that
// agrees and a bright one that disagrees and that 1000 ns cannot correct (6).
std::vector<RecordFields> Records() {
  return {Osl({100, 200}, 1, kDeadTime), Osl({100, 200}, 1, kDeadTime), Osl({300, 400}, 0),
          Osl({5, 6}, 1, kDeadTime),     Osl({7, 8}, 1, 3.5e-9F),       Osl({2000000, 5}, 0)};
}

OpenedFile Opened(const char* path, const std::vector<RecordFields>& records) {
  return OpenedFile{PathFromUtf8(path), 8, FileImage::FromBytes(BuildFile(8, records)), {}};
}

OutputSettings Corrected(long double ns) { return {true, ns, {}}; }

class RecordsWindowModelTest : public ::testing::Test {
 protected:
  RecordsWindowModel Model{",", "."};
  OpenedFile File = Opened("/data/runs/known.binx", Records());

  void SetUp() override { Model.ShowFile(&File, 1, std::nullopt); }
};

TEST_F(RecordsWindowModelTest, SaysWhatItShowsAsOpenedAsSavedOrNothing) {
  struct Row {
    const char* name;
    const OpenedFile* file;
    std::optional<std::string> saved;
    const char* title;
    const char* line;
    const char* count;
  };
  const std::vector<Row> rows = {
      {"opened", &File, std::nullopt, "Records of known.binx", "The file /data/runs/known.binx as opened.",
       "3 of 6 records disagree with record 1"},
      {"saved", &File, "/data/out/known_DTmod.binx", "Records as saved to known_DTmod.binx",
       "The records as saved to /data/out/known_DTmod.binx, which the next save starts from.",
       "3 of 6 records disagree with record 1"},
      {"none", nullptr, std::nullopt, "Records", "No file is open.", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Model.ShowFile(row.file, 1, row.saved);
    EXPECT_EQ(Model.Title(), row.title);
    EXPECT_EQ(Model.ShownLine(), row.line);
    EXPECT_EQ(Model.CountLine(), row.count);
    EXPECT_EQ(Model.ShownRows().size(), row.file != nullptr ? 6U : 0U);
  }
}

// After a save the records looked at stay selected, all of them and the current one; a file of
// another open starts with none, even at the same path in the same object.
TEST_F(RecordsWindowModelTest, TheSelectionSurvivesASaveAndNotAnotherOpen) {
  Model.Select({4, 1, 2}, 2);
  RewriteDeadTime(File.Image, 8, true, 50.0L);
  Model.ShowFile(&File, 1, "/data/out/known_DTmod.binx");
  EXPECT_THAT(Model.Selected(), ElementsAre(1, 2, 4));
  EXPECT_THAT(Model.Current(), Optional(2U));
  EXPECT_EQ(Model.Table().Text(1, ColDeadTime), "50,000");

  File = Opened("/data/runs/known.binx", Records());
  Model.ShowFile(&File, 2, std::nullopt);
  EXPECT_THAT(Model.Selected(), IsEmpty());
  EXPECT_EQ(Model.Current(), std::nullopt);
}

// The main window model's own count of opens tells a save from an open: a second open of the
// same path is another file, a save of it is not.
TEST(RecordsWindowModelFollow, TakesTheFileTheOutputSettingsAndTheLastSaveFromTheMainWindowModel) {
  binx::testing::TempDir dir;
  const std::string path = Utf8Text(dir / "run.binx");
  binx::testing::WriteBytes(dir / "run.binx", BuildFile(8, Records()));
  struct Dialogs final : MainWindowDialogs {
    std::optional<std::string> Next;
    std::optional<std::string> ChooseOpenPath() override { return Next; }
    std::optional<std::string> ChooseSavePath(const std::string&, const std::string&) override { return Next; }
    void ShowInformation(const std::string&, const std::string&) override {}
    void ShowError(const std::string&, const std::string& text) override { ADD_FAILURE() << text; }
    void SetBusy(bool) override {}
    void ControlsChanged() override {}
  } dialogs;
  MainWindowModel main(dialogs, "Binx-deadtime", ".");
  RecordsWindowModel view(".", ",");
  main.OpenFile(path);
  view.Follow(main);
  view.Select({2, 3}, 3);
  EXPECT_FALSE(view.CanSaveReport());
  EXPECT_EQ(view.SaveReportText("\n"), std::nullopt);

  main.SetOutputChecked(true);
  main.SetOutputText("24.7");
  dialogs.Next = Utf8Text(dir / "out.binx");
  main.ClickSave();
  view.Follow(main);
  EXPECT_EQ(view.Title(), "Records as saved to out.binx");
  EXPECT_THAT(view.Selected(), ElementsAre(2, 3));
  EXPECT_EQ(view.Output(), main.Output());
  EXPECT_EQ(view.SavedLegendText(), "as saved with 24.7 ns");
  // The report of that save, each line ended as asked, proposed beside the saved file.
  ASSERT_TRUE(view.CanSaveReport());
  ASSERT_TRUE(main.LastSaveReport());
  EXPECT_EQ(view.SaveReportPath(), Utf8Text(dir / "out_report.txt"));
  const std::string text = RewriteReportText(*main.LastSaveReport(), ".");
  ASSERT_THAT(text, ::testing::HasSubstr("\n"));
  std::string crlf;
  for (const char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(view.SaveReportText("\r\n"), crlf);
  EXPECT_EQ(view.SaveReportText("\n"), text);

  main.OpenFile(path);
  view.Follow(main);
  EXPECT_EQ(view.Title(), "Records of run.binx");
  EXPECT_THAT(view.Selected(), IsEmpty());
  EXPECT_FALSE(view.CanSaveReport());
  EXPECT_EQ(view.SaveReportPath(), "");

  main.SetOutputText("24,7");
  view.Follow(main);
  EXPECT_EQ(view.Output().RequestedDeadTimeNs, std::nullopt);
  EXPECT_EQ(view.Output().DeadTimeTextError, "'24,7' is not a valid floating point value.");
}

TEST_F(RecordsWindowModelTest, SortsByAColumnAndASecondClickReverses) {
  struct Row {
    int column;
    std::vector<std::size_t> order;
    bool descending;
  };
  const std::vector<Row> clicks = {
      {ColDeadTime, {2, 5, 4, 0, 1, 3}, false},
      {ColDeadTime, {0, 1, 3, 4, 2, 5}, true},
      {ColRecord, {0, 1, 2, 3, 4, 5}, false},
      {ColRecord, {5, 4, 3, 2, 1, 0}, true},
  };
  Model.Select({2, 4}, 4);
  for (const Row& click : clicks) {
    SCOPED_TRACE(click.column);
    Model.SortBy(click.column);
    EXPECT_EQ(Model.SortColumn(), click.column);
    EXPECT_EQ(Model.Descending(), click.descending);
    EXPECT_THAT(Model.ShownRows(), ElementsAreArray(click.order));
    // The selection is the same records, in the order shown.
    const bool fourFirst = Model.PositionOf(4) < Model.PositionOf(2);
    EXPECT_THAT(Model.Selected(), fourFirst ? ElementsAre(4, 2) : ElementsAre(2, 4));
    EXPECT_THAT(Model.Current(), Optional(4U));
  }
}

// The filter hides the rows that are not marked, and those leave the selection; what the table
// says in place of rows follows it.
TEST_F(RecordsWindowModelTest, TheFilterKeepsTheMarkedRowsAndDropsTheOthersFromTheSelection) {
  Model.Select({1, 2, 5}, 1);
  Model.SetOnlyMarked(true);
  EXPECT_THAT(Model.ShownRows(), ElementsAre(2, 4, 5));
  EXPECT_THAT(Model.Selected(), ElementsAre(2, 5));
  EXPECT_EQ(Model.Current(), std::nullopt);
  EXPECT_EQ(Model.PositionOf(1), std::nullopt);
  EXPECT_THAT(Model.PositionOf(4), Optional(1U));
  EXPECT_EQ(Model.EmptyLine(), "");
  Model.SetOnlyMarked(false);
  EXPECT_EQ(Model.ShownRows().size(), 6U);
  EXPECT_THAT(Model.Selected(), ElementsAre(2, 5));

  // The filter holds for a file shown after it was set.
  Model.SetOnlyMarked(true);
  const OpenedFile agreeing = Opened("agreeing.binx", {Osl({1}, 1, kDeadTime), Osl({2}, 1, kDeadTime)});
  Model.ShowFile(&agreeing, 2, std::nullopt);
  EXPECT_THAT(Model.ShownRows(), IsEmpty());
  EXPECT_EQ(Model.EmptyLine(),
            "No record is shown: none disagrees with record 1, stops a save, changes a count by 1 % or more or loads "
            "a channel to 0,5 or more.");
}

// One rule for both toolkits: the current row leads when it is selected; a current row that is
// not selected is not plotted.
TEST_F(RecordsWindowModelTest, ThePlotShowsTheCurrentRowFirstOnlyWhenItIsSelected) {
  struct Row {
    const char* name;
    std::vector<std::size_t> selected;
    std::optional<std::size_t> current;
    std::vector<std::size_t> plotted;
  };
  const std::vector<Row> rows = {
      {"none", {}, std::nullopt, {}},
      {"current alone, not selected", {}, 3, {}},
      {"one", {3}, 3, {3}},
      {"current among the selected", {1, 3, 4}, 3, {3, 1, 4}},
      {"current not selected", {4, 1}, 2, {1, 4}},
      {"selected without a current", {4, 0}, std::nullopt, {0, 4}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Model.Select(row.selected, row.current);
    EXPECT_THAT(Model.PlotRows(), ElementsAreArray(row.plotted));
  }
  Model.SortBy(ColRecord);
  Model.Select({1, 3, 4}, 1);
  EXPECT_THAT(Model.PlotRows(), ElementsAre(1, 4, 3));
}

TEST_F(RecordsWindowModelTest, ThePlotAndTheRewriteColumnFollowTheOutputSettings) {
  Model.Select({5}, 5);
  EXPECT_EQ(Model.Plot().Note, "");
  const std::uint64_t before = Model.RowsRevision();
  Model.SetOutput(Corrected(1000.0L));
  EXPECT_GT(Model.RowsRevision(), before);
  EXPECT_EQ(Model.Plot().Note, "Record 6 cannot be rewritten: Corrected count out of range in record 6.");
  EXPECT_EQ(Model.Table().Text(5, ColRewrite), "Corrected count out of range in record 6");
  EXPECT_EQ(Model.SavedLegendText(), "as saved with 1000 ns");
  // The same settings again change nothing a window would draw.
  const std::uint64_t same = Model.RowsRevision();
  Model.SetOutput(Corrected(1000.0L));
  EXPECT_EQ(Model.RowsRevision(), same);

  Model.SetOutput({true, std::nullopt, "'x' is not a valid floating point value."});
  EXPECT_EQ(Model.Plot().Note, "No counts as saved: 'x' is not a valid floating point value.");
  EXPECT_EQ(Model.SavedLegendText(), "as saved");
}

TEST_F(RecordsWindowModelTest, ComparesASecondDeadTimeTypedWithTheDecimalSeparator) {
  Model.SetOutput(Corrected(24.7L));
  Model.Select({0}, 0);
  const struct {
    const char* text;
    const char* problem;
    std::optional<long double> compared;
    std::size_t extras;
  } cases[] = {
      {"30,5", "", 30.5L, 2},
      {"  ", "", std::nullopt, 0},
      {"", "", std::nullopt, 0},
      {"30.5", "'30.5' is not a valid floating point value.", std::nullopt, 0},
      {"30", "", 30.0L, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Model.SetCompareText(c.text), c.problem);
    EXPECT_EQ(Model.CompareDeadTimeNs(), c.compared);
    const RecordsPlot plot = Model.Plot();
    ASSERT_TRUE(plot.Content.has_value());
    const std::vector<ExtraCurve>& extra = plot.Content->Records.at(0).Extra;
    ASSERT_EQ(extra.size(), c.extras);
    if (c.extras == 2) {
      EXPECT_EQ(extra[0].Name, "as uncorrected");
      EXPECT_EQ(extra[1].Counts, ReadRecordCounts(File, Model.Listing().Records[0].Report, true, *c.compared).Saved);
    }
  }
  EXPECT_EQ(Model.Plot().Content->Records.at(0).Extra.at(1).Name, "as corrected with 30 ns");
  // Without a correction to save with there is nothing to compare it with.
  Model.SetOutput({false, 24.7L, {}});
  EXPECT_THAT(Model.Plot().Content->Records.at(0).Extra, IsEmpty());
}

TEST_F(RecordsWindowModelTest, CopiesTheSelectedRowsInTheOrderShown) {
  EXPECT_EQ(Model.SelectedText(), "");
  Model.SortBy(ColRecord);
  Model.Select({0, 3}, 0);
  const std::string text = Model.SelectedText();
  EXPECT_EQ(text.substr(text.find('\n') + 1, 2), "4\t");
  EXPECT_NE(text.find("\n1\t"), std::string::npos);
}

// "Save channels…": the selected records with counts in one long table, in the order shown,
// with the line ends and comment lines asked for.
TEST_F(RecordsWindowModelTest, SavesTheChannelsOfEverySelectedRecordInOneTable) {
  EXPECT_EQ(Model.SelectedChannelsCsv({}), std::nullopt);
  const OpenedFile withRoi =
      Opened("/data/runs/known.binx", {Osl({100, 200}, 1, kDeadTime), binx::testing::Roi(2), Osl({5, 6}, 0)});
  Model.ShowFile(&withRoi, 2, std::nullopt);
  Model.SetOutput(Corrected(24.7L));
  Model.SortBy(ColRecord);  // descending: record 3 first
  Model.Select({0, 1, 2}, 0);
  EXPECT_EQ(Model.SelectedChannelsFileName(), "known_2records_24.7ns.csv");
  const std::optional<std::string> plain = Model.SelectedChannelsCsv({"\r\n", false});
  ASSERT_TRUE(plain.has_value());
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < plain->size();) {
    const std::size_t end = plain->find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << "a line without CR LF";
    lines.push_back(plain->substr(at, end - at));
    at = end + 2;
  }
  ASSERT_EQ(lines.size(), 5U);
  EXPECT_THAT(lines[0], ::testing::StartsWith("file,record,channel,"));
  // Record 3, then record 1; the ROI record has no counts to save.
  EXPECT_THAT(lines[1], ::testing::StartsWith("/data/runs/known.binx,3,1,"));
  EXPECT_THAT(lines[3], ::testing::StartsWith("/data/runs/known.binx,1,1,"));
  const std::optional<std::string> commented = Model.SelectedChannelsCsv({"\n", true});
  ASSERT_TRUE(commented.has_value());
  EXPECT_THAT(*commented, ::testing::StartsWith("# file: /data/runs/known.binx\n"));
  EXPECT_EQ(commented->find('\r'), std::string::npos);
}

// Worked out in steps, each a few records, and summed as the file's own walk sums them: the
// figures of 150 records equal those of one walk over them all.
TEST(RecordsWindowModelImpact, IsWorkedOutInStepsToTheFiguresOfOneWalk) {
  std::vector<RecordFields> records;
  for (int i = 0; i < 150; ++i) {
    records.push_back(i % 3 == 0 ? Osl({100 + i, 200000 * (i % 7 + 1)}, 1, kDeadTime) : Osl({5, 6 + i}, 0));
  }
  // The brightest uncorrected record, in the second step.
  records[100] = Osl({1000000, 5}, 0);
  const OpenedFile file = Opened("/data/many.binx", records);
  RecordsWindowModel model(".", ",");
  model.SetOutput(Corrected(24.7L));
  model.ShowFile(&file, 1, std::nullopt);
  EXPECT_TRUE(model.ImpactPending());
  EXPECT_EQ(model.Impact(), std::nullopt);
  EXPECT_EQ(model.ImpactLineText(), "Working out what a save would change: 0 of 150 records\xE2\x80\xA6");
  // No time at all still takes a step.
  EXPECT_FALSE(model.WorkOnImpact(std::chrono::nanoseconds(0)));
  EXPECT_EQ(model.ImpactLineText(), "Working out what a save would change: 64 of 150 records\xE2\x80\xA6");
  EXPECT_FALSE(model.WorkOnImpact(std::chrono::nanoseconds(0)));
  EXPECT_TRUE(model.WorkOnImpact(std::chrono::nanoseconds(0)));
  EXPECT_FALSE(model.ImpactPending());
  EXPECT_FALSE(model.WorkOnImpact(std::chrono::hours(1)));

  const ImpactSettings settings{true, 24.7L};
  const FileImpact whole = ImpactOfFile(file, ListRecords(file), settings);
  ASSERT_TRUE(model.Impact().has_value());
  const FileImpact& stepped = *model.Impact();
  ASSERT_EQ(stepped.Records.size(), 150U);
  EXPECT_EQ(stepped.CorrectableRecords, whole.CorrectableRecords);
  EXPECT_EQ(stepped.RecordsChanged, whole.RecordsChanged);
  EXPECT_EQ(stepped.RecordsFailing, whole.RecordsFailing);
  EXPECT_EQ(stepped.LargestChangeIndex, whole.LargestChangeIndex);
  EXPECT_EQ(stepped.LargestChangeIndex, 100U);
  for (std::size_t i = 0; i < 150; ++i) EXPECT_EQ(stepped.Records[i].LargestChangePercent, whole.Records[i].LargestChangePercent) << i;
  EXPECT_EQ(model.ImpactLineText(), ImpactLine(whole, settings, ".") + ".");
  // The table's figure columns are filled in.
  EXPECT_NE(model.Table().Text(0, ColLargestChange), "-");

  // Another setting drops the figures and works them out again.
  model.SetOutput(Corrected(30.0L));
  EXPECT_TRUE(model.ImpactPending());
  EXPECT_EQ(model.Impact(), std::nullopt);
  EXPECT_EQ(model.Table().Text(0, ColLargestChange), "-");
  ASSERT_TRUE(model.WorkOnImpact(std::chrono::hours(1)));
  EXPECT_EQ(model.Impact()->LargestChangeIndex, ImpactOfFile(file, ListRecords(file), {true, 30.0L}).LargestChangeIndex);
}

// The rows the figures mark, by the thresholds the user sets: the filter and the count line
// follow them.
TEST_F(RecordsWindowModelTest, TheThresholdsMarkRowsByTheSavesFigures) {
  Model.SetOutput(Corrected(24.7L));
  Model.ShowFile(&File, 1, std::nullopt);
  ASSERT_TRUE(Model.WorkOnImpact(std::chrono::hours(1)));
  Model.SetOnlyMarked(true);
  // Record 6's 2·10^6 counts in half a second load its channel to 0.1 at 24.7 ns: marked once
  // the load threshold is below that, as the others are by their dead times.
  const std::vector<std::size_t> byDeadTimes = Model.ShownRows();
  EXPECT_EQ(Model.SetLoadThresholdText("0,05"), "");
  EXPECT_DOUBLE_EQ(Model.Thresholds().Load, 0.05);
  EXPECT_THAT(Model.ShownRows(), ::testing::Contains(5U));
  EXPECT_EQ(Model.SetLoadThresholdText("2"), "");
  EXPECT_EQ(Model.SetChangeThresholdText("0"), "");
  EXPECT_GT(Model.ShownRows().size(), byDeadTimes.size());
  EXPECT_EQ(Model.SetChangeThresholdText("1"), "");
  EXPECT_EQ(Model.ShownRows(), byDeadTimes);
  // A text that is not a threshold leaves it as it was.
  EXPECT_EQ(Model.SetChangeThresholdText("-1"), "'-1' is not a change in per cent from 0 up.");
  EXPECT_EQ(Model.SetLoadThresholdText("x"), "'x' is not a load from 0 up.");
  EXPECT_DOUBLE_EQ(Model.Thresholds().Load, 2.0);
  EXPECT_DOUBLE_EQ(Model.Thresholds().ChangePercent, 1.0);
  EXPECT_EQ(Model.ThresholdText(0.5), "0,5");
}

}  // namespace
}  // namespace binx::app
