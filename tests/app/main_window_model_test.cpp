#include "app/main_window_model.h"

#include "app/main_window_controls.h"
#include "app/path_text.h"
#include "app/sha256.h"
#include "core/dead_time_rewrite.h"
#include "core/file_image.h"
#include "tests/app/temp_dir.h"
#include "tests/support/record_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#ifndef _WIN32
#include "tests/support/fifo_reader.h"

#include <sys/stat.h>
#endif

namespace binx::app {
namespace {

using binx::testing::BuildFile;
using binx::testing::ReadBytes;
using binx::testing::RecordFields;
using binx::testing::TempDir;
using binx::testing::WriteBytes;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

constexpr const char* kTitle = "Binx-deadtime";
constexpr const char* kConsistent = "Dead time correction consistent throughout the BIN file";
constexpr const char* kInconsistent = "Dead time correction is not consistent throughout the BIN file";

// Answers the dialogs from a script and records what the window asked and showed, with what
// the controls looked like as each box came up.
class ScriptedDialogs final : public MainWindowDialogs {
 public:
  struct Box {
    bool Error;
    std::string Caption;
    std::string Text;
    bool BusyUp;
    std::uint64_t ChangesSeen;  // ControlsChanged calls before the box
  };
  struct SaveQuestion {
    std::string InitialDirectory;
    std::string FileName;
  };

  std::deque<std::optional<std::string>> OpenAnswers;
  std::deque<std::optional<std::string>> SaveAnswers;
  std::vector<Box> Boxes;
  std::vector<SaveQuestion> SaveQuestions;
  std::vector<bool> BusyCalls;
  std::uint64_t Changes = 0;

  std::optional<std::string> ChooseOpenPath() override { return Next(OpenAnswers); }
  std::optional<std::string> ChooseSavePath(const std::string& initialDirectory, const std::string& fileName) override {
    SaveQuestions.push_back({initialDirectory, fileName});
    return Next(SaveAnswers);
  }
  void ShowInformation(const std::string& caption, const std::string& text) override {
    Boxes.push_back({false, caption, text, Busy(), Changes});
  }
  void ShowError(const std::string& caption, const std::string& text) override {
    Boxes.push_back({true, caption, text, Busy(), Changes});
  }
  void SetBusy(bool busy) override { BusyCalls.push_back(busy); }
  void ControlsChanged() override {
    ++Changes;
    if (OnChange) OnChange();
  }
  std::function<void()> OnChange;  // what a front end would read on each change

 private:
  static std::optional<std::string> Next(std::deque<std::optional<std::string>>& answers) {
    if (answers.empty()) return std::nullopt;
    std::optional<std::string> answer = answers.front();
    answers.pop_front();
    return answer;
  }
  bool Busy() const { return !BusyCalls.empty() && BusyCalls.back(); }
};

RecordFields Record(std::uint8_t dtEnabled, float deadTime, std::vector<std::int32_t> counts = {100, 2000, 30}) {
  RecordFields r;
  r.DTenabled = dtEnabled;
  r.DeadTime = deadTime;
  r.Counts = std::move(counts);
  return r;
}

std::vector<std::uint8_t> Corrected247() { return BuildFile(8, {Record(1, 24.7e-9F), Record(1, 24.7e-9F)}); }
std::vector<std::uint8_t> Uncorrected() { return BuildFile(7, {Record(0, 0.0F), Record(0, 0.0F)}); }
std::vector<std::uint8_t> Inconsistent() { return BuildFile(8, {Record(1, 24.7e-9F), Record(0, 0.0F)}); }

// What the controls of the Input and Output groups show; the rest does not change after start.
struct Shown {
  std::string Path;
  std::string Verdict;
  bool CheckShown;
  bool Checked;
  bool DeadTimeShown;
  std::string DeadTime;
  bool OutputShown;
};

Shown ShownBy(const MainWindowModel& model) {
  return {model.Control("lblBINfilename").Text, model.Control("lblDTconsistancy").Text,
          model.Control("chkDTenabledIn").Shown, model.Control("chkDTenabledIn").Checked,
          model.Control("edtDT_In").Shown && model.Control("lblDT_In").Shown, model.Control("edtDT_In").Text,
          model.Control("grpOutput").Shown};
}

void ExpectShown(const MainWindowModel& model, const Shown& expected) {
  const Shown actual = ShownBy(model);
  EXPECT_EQ(actual.Path, expected.Path);
  EXPECT_EQ(actual.Verdict, expected.Verdict);
  EXPECT_EQ(actual.CheckShown, expected.CheckShown);
  EXPECT_EQ(actual.Checked, expected.Checked);
  EXPECT_EQ(actual.DeadTimeShown, expected.DeadTimeShown);
  EXPECT_EQ(actual.DeadTime, expected.DeadTime);
  EXPECT_EQ(actual.OutputShown, expected.OutputShown);
}

const Shown kAtStart{"", "", false, false, false, "0.0", false};

class MainWindowModelTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::filesystem::path path = dir / name;
    WriteBytes(path, bytes);
    return Utf8Text(path);
  }
  void Open(const std::string& path) {
    dialogs.OpenAnswers.push_back(path);
    model.ClickOpen();
  }

  TempDir dir;
  ScriptedDialogs dialogs;
  MainWindowModel model{dialogs, kTitle, "."};
};

TEST_F(MainWindowModelTest, StartsAsTheTableSaysWithZeroInTheLocalesWriting) {
  ScriptedDialogs commaDialogs;
  const MainWindowModel comma(commaDialogs, kTitle, ",");
  for (const ControlEntry& entry : MainWindowControls()) {
    SCOPED_TRACE(entry.Name);
    const ControlState& state = comma.Control(entry.Name);
    EXPECT_EQ(state.Shown, entry.ShownAtStart);
    EXPECT_EQ(state.Enabled, entry.EnabledAtStart);
    EXPECT_FALSE(state.Checked);
    EXPECT_EQ(state.Text, entry.Kind == ControlKind::Edit ? std::string("0,0") : std::string(entry.Caption));
    EXPECT_THAT(state.Problem, IsEmpty());
  }
  EXPECT_EQ(comma.File(), nullptr);
  EXPECT_THROW((void)comma.Control("btnNone"), std::out_of_range);
}

TEST_F(MainWindowModelTest, EachOpenShowsItsVerdictOrLeavesTheWindowAsItWas) {
  struct Row {
    const char* name;
    std::optional<std::vector<std::uint8_t>> bytes;  // nothing: no such file
    bool completes;
    std::vector<bool> boxes;  // error or not, one per box
    std::string boxText;
    Shown afterwards;  // after a first open of an inconsistent file
  };
  const Shown first{"", kInconsistent, false, false, false, "0.0", true};
  const std::vector<std::uint8_t> damaged = [] {
    std::vector<std::uint8_t> bytes = Corrected247();
    bytes.resize(bytes.size() + 10, 0);  // a second header cut short
    return bytes;
  }();
  const std::vector<Row> rows = {
      {"corrected with 24.7 ns", Corrected247(), true, {}, "", {"", kConsistent, true, true, true, " 24.7", true}},
      {"uncorrected", Uncorrected(), true, {}, "", {"", kConsistent, true, false, false, "0.0", true}},
      {"DTenabled 2 counts as uncorrected", BuildFile(7, {Record(2, 1e-7F)}), true, {}, "",
       {"", kConsistent, true, false, false, "0.0", true}},
      {"150 ns shows without a blank", BuildFile(8, {Record(1, 1.5e-7F)}), true, {}, "",
       {"", kConsistent, true, true, true, "150.0", true}},
      {"inconsistent", Inconsistent(), true, {}, "", first},
      {"version 262 is refused with information", std::vector<std::uint8_t>{0x06, 0x01, 0, 0}, false, {false},
       "This program only supports version 6, 7 and 8 BINX files", first},
      {"a one-byte file", std::vector<std::uint8_t>{0x08}, false, {true}, "Stream read error.", first},
      {"a header cut short", damaged, false, {true}, "Stream read error.", first},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScriptedDialogs script;
    MainWindowModel window(script, kTitle, ".");
    script.OpenAnswers.push_back(Utf8Text(dir / "first.binx"));
    WriteBytes(dir / "first.binx", Inconsistent());
    window.ClickOpen();

    const std::string path = Utf8Text(dir / "second.binx");
    std::filesystem::remove(dir / "second.binx");
    if (row.bytes) WriteBytes(dir / "second.binx", *row.bytes);
    script.OpenAnswers.push_back(path);
    window.ClickOpen();

    Shown expected = row.afterwards;
    expected.Path = Utf8Text(dir / (row.completes ? "second.binx" : "first.binx"));
    ExpectShown(window, expected);
    ASSERT_NE(window.File(), nullptr);
    EXPECT_EQ(window.File()->Path, dir / (row.completes ? "second.binx" : "first.binx"));
    EXPECT_EQ(window.FileRevision(), row.completes ? 2U : 1U);
    std::vector<bool> kinds;
    for (const ScriptedDialogs::Box& box : script.Boxes) {
      kinds.push_back(box.Error);
      EXPECT_EQ(box.Caption, box.Error ? kTitle : "Information");
      EXPECT_EQ(box.Text, row.boxText);
      EXPECT_FALSE(box.BusyUp);
    }
    EXPECT_EQ(kinds, row.boxes);
    // Busy for each of the two loads, and set back each time.
    EXPECT_THAT(script.BusyCalls, ElementsAre(true, false, true, false));
  }
}

TEST_F(MainWindowModelTest, AMissingFileNamesItsAbsolutePath) {
  Open(Utf8Text(dir / "missing.binx"));
  ASSERT_EQ(dialogs.Boxes.size(), 1U);
  EXPECT_TRUE(dialogs.Boxes[0].Error);
  EXPECT_THAT(dialogs.Boxes[0].Text, ::testing::StartsWith("Cannot open file \"" + Utf8Text(dir / "missing.binx") + "\". "));
  EXPECT_THAT(dialogs.Boxes[0].Text, ::testing::EndsWith("."));
  ExpectShown(model, kAtStart);
  EXPECT_EQ(model.File(), nullptr);
}

TEST_F(MainWindowModelTest, CancellingTheOpenChangesNothingNotEvenTheCursor) {
  model.ClickOpen();
  ExpectShown(model, kAtStart);
  EXPECT_THAT(dialogs.BusyCalls, IsEmpty());
  EXPECT_THAT(dialogs.Boxes, IsEmpty());
  EXPECT_EQ(dialogs.Changes, 0U);
}

TEST_F(MainWindowModelTest, AnInconsistentFileKeepsTheHiddenCheckBoxsState) {
  Open(Write("a.binx", Corrected247()));
  Open(Write("b.binx", Inconsistent()));
  EXPECT_FALSE(model.Control("chkDTenabledIn").Shown);
  EXPECT_TRUE(model.Control("chkDTenabledIn").Checked);
  EXPECT_EQ(model.Control("edtDT_In").Text, " 24.7");
  Open(Write("c.binx", Uncorrected()));
  ExpectShown(model, {Utf8Text(dir / "c.binx"), kConsistent, true, false, false, " 24.7", true});
}

TEST_F(MainWindowModelTest, TheRecordsButtonWaitsForAFile) {
  EXPECT_FALSE(model.Control("btnRecords").Enabled);
  Open(Write("a.binx", std::vector<std::uint8_t>{0x08}));
  EXPECT_FALSE(model.Control("btnRecords").Enabled);
  Open(Write("b.binx", Uncorrected()));
  EXPECT_TRUE(model.Control("btnRecords").Enabled);
}

TEST_F(MainWindowModelTest, SaveProposesTheNameBesideTheOpenedFile) {
  struct Row {
    const char* opened;
    const char* folder;
    const char* proposed;
  };
  // Written with '/', which stands for the system's own separator.
  const auto native = [this](std::string relative) {
    std::replace(relative.begin(), relative.end(), '/', static_cast<char>(std::filesystem::path::preferred_separator));
    return Utf8Text(dir.path()) + static_cast<char>(std::filesystem::path::preferred_separator) + relative;
  };
  for (const Row& row : std::vector<Row>{{"run1.binx", "", "run1_DTmod.binx"},
                                         {"run.old.binx", "", "run.old_DTmod.binx"},
                                         {"set.2/run", "set.2/", "set.2/run_DTmod.binx"}}) {
    SCOPED_TRACE(row.opened);
    const std::string opened = native(row.opened);
    std::filesystem::create_directories(PathFromUtf8(opened).parent_path());
    WriteBytes(PathFromUtf8(opened), Uncorrected());
    ScriptedDialogs script;
    MainWindowModel window(script, kTitle, ".");
    script.OpenAnswers.push_back(opened);
    window.ClickOpen();
    window.ClickSave();
    ASSERT_EQ(script.SaveQuestions.size(), 1U);
    EXPECT_EQ(script.SaveQuestions[0].InitialDirectory, native(row.folder));
    EXPECT_EQ(script.SaveQuestions[0].FileName, native(row.proposed));
    EXPECT_THAT(script.Boxes, IsEmpty());
  }
}

TEST_F(MainWindowModelTest, SaveIsNotOfferedBeforeAnOpenCompleted) {
  Open(Write("a.binx", std::vector<std::uint8_t>{0x08}));
  model.ClickSave();
  EXPECT_THAT(dialogs.SaveQuestions, IsEmpty());
  EXPECT_FALSE(model.Control("grpOutput").Shown);
}

TEST_F(MainWindowModelTest, SaveStoresTheRewriteAndAFurtherSaveStartsFromIt) {
  const std::vector<std::uint8_t> input = Inconsistent();
  const std::string path = Write("run.binx", input);
  Open(path);
  model.SetOutputChecked(true);
  model.SetOutputText(" 24.7 ");
  const std::string output = Utf8Text(dir / "run_DTmod.binx");
  dialogs.SaveAnswers.push_back(output);
  const std::uint64_t changesBefore = dialogs.Changes;
  model.ClickSave();

  FileImage expected = FileImage::FromBytes(input);
  RewriteDeadTime(expected, 8, true, 24.7L);
  EXPECT_THAT(ReadBytes(dir / "run_DTmod.binx"), ElementsAreArray(expected.Bytes()));
  EXPECT_THAT(ReadBytes(dir / "run.binx"), ElementsAreArray(input));
  ASSERT_EQ(dialogs.Boxes.size(), 1U);
  EXPECT_FALSE(dialogs.Boxes[0].Error);
  EXPECT_EQ(dialogs.Boxes[0].Caption, "Information");
  EXPECT_EQ(dialogs.Boxes[0].Text, output + " with modified dead time correction successfully stored");
  // The records view learns of the new image before the box comes up over it.
  EXPECT_GT(dialogs.Boxes[0].ChangesSeen, changesBefore);
  EXPECT_EQ(model.FileRevision(), 2U);
  // The window still describes the file as it was opened.
  ExpectShown(model, {path, kInconsistent, false, false, false, "0.0", true});

  model.SetOutputChecked(false);
  dialogs.SaveAnswers.push_back(Utf8Text(dir / "plain.binx"));
  model.ClickSave();
  RewriteDeadTime(expected, 8, false, 0.0L);
  EXPECT_THAT(ReadBytes(dir / "plain.binx"), ElementsAreArray(expected.Bytes()));
  EXPECT_EQ(model.FileRevision(), 3U);
}

TEST_F(MainWindowModelTest, TheLastCompletedSaveSinceTheOpenIsKnownWhenTheChangeIsShown) {
  const std::string input = Write("run.binx", Inconsistent());
  std::optional<std::string> seenAtChange;
  dialogs.OnChange = [&] { seenAtChange = model.LastSavedPath(); };
  const auto save = [&](std::optional<std::string> answer, const char* text) {
    model.SetOutputChecked(true);
    model.SetOutputText(text);
    dialogs.SaveAnswers.push_back(std::move(answer));
    model.ClickSave();
  };
  const std::string first = Utf8Text(dir / "first.binx");
  const std::string second = Utf8Text(dir / "second.binx");
  struct Step {
    const char* name;
    std::function<void()> act;
    std::optional<std::string> saved;
  };
  const std::vector<Step> steps = {
      {"before any open", [] {}, std::nullopt},
      {"opened", [&] { Open(input); }, std::nullopt},
      {"saved", [&] { save(first, "24.7"); }, first},
      {"cancelled save", [&] { save(std::nullopt, "24.7"); }, first},
      {"text not read", [&] { save(second, "abc"); }, first},
      {"saved again", [&] { save(second, "10"); }, second},
      {"open that fails", [&] { Open(Utf8Text(dir / "missing.binx")); }, second},
      {"opened again", [&] { Open(input); }, std::nullopt},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    EXPECT_EQ(model.LastSavedPath(), step.saved);
  }
  // The change of a completed save is shown with its output path already known.
  save(first, "24.7");
  EXPECT_EQ(seenAtChange, first);
}

// The report's facts of the input are those of the bytes the save started from, taken before
// the rewrite changed them in place: the file as opened, or as the last save stored it.
TEST_F(MainWindowModelTest, TheLastSavesReportIsTakenBeforeTheRewriteAndDroppedByAnOpen) {
  const std::vector<std::uint8_t> original = Inconsistent();
  const std::string input = Write("run.binx", original);
  const std::string first = Utf8Text(dir / "first.binx");
  const std::string second = Utf8Text(dir / "second.binx");
  std::optional<std::string> outputAtChange;
  dialogs.OnChange = [&] {
    outputAtChange = model.LastSaveReport() ? std::optional(model.LastSaveReport()->Output.Name) : std::nullopt;
  };
  const auto save = [&](std::optional<std::string> answer, const char* text) {
    model.SetOutputChecked(true);
    model.SetOutputText(text);
    dialogs.SaveAnswers.push_back(std::move(answer));
    model.ClickSave();
  };
  struct Facts {
    std::string InputName;
    std::vector<std::uint8_t> InputBytes;
    std::string OutputName;
  };
  std::vector<std::uint8_t> firstBytes;
  struct Step {
    const char* name;
    std::function<void()> act;
    std::function<std::optional<Facts>()> expected;
  };
  const auto none = [] { return std::optional<Facts>(); };
  const std::vector<Step> steps = {
      {"before any open", [] {}, none},
      {"opened", [&] { Open(input); }, none},
      {"saved", [&] { save(first, "24.7"); firstBytes = ReadBytes(dir / "first.binx"); },
       [&] { return std::optional(Facts{input, original, first}); }},
      {"cancelled save", [&] { save(std::nullopt, "10"); }, [&] { return std::optional(Facts{input, original, first}); }},
      {"text not read", [&] { save(second, "abc"); }, [&] { return std::optional(Facts{input, original, first}); }},
      {"saved again", [&] { save(second, "10"); }, [&] { return std::optional(Facts{first, firstBytes, second}); }},
      {"open that fails", [&] { Open(Utf8Text(dir / "missing.binx")); },
       [&] { return std::optional(Facts{first, firstBytes, second}); }},
      {"opened again", [&] { Open(input); }, none},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    const std::optional<Facts> expected = step.expected();
    const std::optional<RewriteReport>& report = model.LastSaveReport();
    ASSERT_EQ(report.has_value(), expected.has_value());
    if (!expected) continue;
    EXPECT_EQ(report->Input.Name, expected->InputName);
    EXPECT_EQ(report->Input.Size, static_cast<std::int64_t>(expected->InputBytes.size()));
    EXPECT_EQ(report->Input.Sha256, Sha256Hex(expected->InputBytes));
    const std::vector<std::uint8_t> stored = ReadBytes(PathFromUtf8(expected->OutputName));
    EXPECT_EQ(report->Output.Name, expected->OutputName);
    EXPECT_EQ(report->Output.Sha256, Sha256Hex(stored));
    EXPECT_EQ(report->CorrectableRecords, 2);
  }
  // The file as opened held one record corrected with 24.7 ns and one not corrected.
  save(first, "24.7");
  EXPECT_EQ(outputAtChange, first);
  ASSERT_TRUE(model.LastSaveReport());
  EXPECT_THAT(model.LastSaveReport()->Stored,
              ElementsAre(::testing::AllOf(::testing::Field(&StoredCorrection::DTenabled, 1),
                                           ::testing::Field(&StoredCorrection::DeadTime, 24.7e-9F),
                                           ::testing::Field(&StoredCorrection::Records, 1)),
                          ::testing::AllOf(::testing::Field(&StoredCorrection::DTenabled, 0),
                                           ::testing::Field(&StoredCorrection::Records, 1))));
  EXPECT_EQ(model.LastSaveReport()->NewDeadTime, 24.7e-9F);
}

TEST_F(MainWindowModelTest, ASaveThatDoesNotRunStoresNothing) {
  struct Row {
    const char* name;
    const char* separator;
    std::string text;
    bool answered;
    std::string box;  // empty: no box
  };
  const std::vector<Row> rows = {
      {"cancelled", ".", "24.7", false, ""},
      {"not a number", ".", "abc", true, "'abc' is not a valid floating point value."},
      {"empty", ".", "", true, "'' is not a valid floating point value."},
      {"a full stop where the locale has a comma", ",", "0.0", true, "'0.0' is not a valid floating point value."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<std::uint8_t> input = Corrected247();
    ScriptedDialogs script;
    MainWindowModel window(script, kTitle, row.separator);
    script.OpenAnswers.push_back(Write("in.binx", input));
    window.ClickOpen();
    window.SetOutputText(row.text);
    if (row.answered) script.SaveAnswers.push_back(Utf8Text(dir / "out.binx"));
    window.ClickSave();
    EXPECT_FALSE(std::filesystem::exists(dir / "out.binx"));
    EXPECT_THAT(window.File()->Image.Bytes(), ElementsAreArray(input));
    EXPECT_EQ(window.FileRevision(), 1U);
    ASSERT_EQ(script.Boxes.size(), row.box.empty() ? 0U : 1U);
    if (!row.box.empty()) {
      EXPECT_TRUE(script.Boxes[0].Error);
      EXPECT_EQ(script.Boxes[0].Caption, kTitle);
      EXPECT_EQ(script.Boxes[0].Text, row.box);
    }
  }
}

#ifndef _WIN32
// A window that waited for a FIFO's reader would freeze: the save fails at once without one,
// and with a reader slow to read all the bytes still arrive.
TEST_F(MainWindowModelTest, ASaveToAFifoNeverWaitsForItsReader) {
  Open(Write("run.binx", BuildFile(8, std::vector<RecordFields>(2100, Record(1, 24.7e-9F)))));
  ASSERT_GE(model.File()->Image.Bytes().size(), std::size_t{1} << 20);
  const std::filesystem::path fifo = dir / "out.binx";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  dialogs.SaveAnswers.push_back(Utf8Text(fifo));
  EXPECT_TRUE(binx::testing::DoneWithinASecond(fifo, [&] { model.ClickSave(); }));
  ASSERT_EQ(dialogs.Boxes.size(), 1U);
  EXPECT_TRUE(dialogs.Boxes[0].Error);
  EXPECT_EQ(dialogs.Boxes[0].Text, "Cannot create file \"" + Utf8Text(fifo) + "\". No such device or address.");

  binx::testing::SlowFifoReader reader(fifo, model.File()->Image.Bytes().size());
  dialogs.SaveAnswers.push_back(Utf8Text(fifo));
  model.ClickSave();
  ASSERT_EQ(dialogs.Boxes.size(), 2U);
  EXPECT_EQ(dialogs.Boxes[1].Text, Utf8Text(fifo) + " with modified dead time correction successfully stored");
  const std::span<const std::uint8_t> image = model.File()->Image.Bytes();
  EXPECT_TRUE(std::equal(reader.Bytes().begin(), reader.Bytes().end(), image.begin(), image.end()))
      << reader.Bytes().size() << " bytes of " << image.size() << " arrived";
}
#endif

TEST_F(MainWindowModelTest, AFailedRewriteTellsTheViewBeforeTheErrorBox) {
  // A bright record that 1000 ns pushes beyond 32 bits, after a record that rewrites well.
  Open(Write("bright.binx", BuildFile(8, {Record(0, 0.0F), Record(0, 0.0F, {2000000000})})));
  model.SetOutputChecked(true);
  model.SetOutputText("1000");
  dialogs.SaveAnswers.push_back(Utf8Text(dir / "out.binx"));
  const std::uint64_t changesBefore = dialogs.Changes;
  model.ClickSave();
  ASSERT_EQ(dialogs.Boxes.size(), 1U);
  EXPECT_TRUE(dialogs.Boxes[0].Error);
  EXPECT_EQ(dialogs.Boxes[0].Text, "Corrected count out of range in record 2.");
  EXPECT_GT(dialogs.Boxes[0].ChangesSeen, changesBefore);
  EXPECT_EQ(model.FileRevision(), 2U);
  EXPECT_FALSE(std::filesystem::exists(dir / "out.binx"));
}

#ifdef _WIN32
// COM1 names a serial port in every folder, with any extension: the box says so, and nothing
// is written to the port.
TEST_F(MainWindowModelTest, ASaveToADeviceOfTheSystemIsRefusedInTheErrorBox) {
  Open(Write("in.binx", Corrected247()));
  dialogs.SaveAnswers.push_back(Utf8Text(dir / "com1.binx"));
  model.ClickSave();
  ASSERT_EQ(dialogs.Boxes.size(), 1U);
  EXPECT_TRUE(dialogs.Boxes[0].Error);
  EXPECT_EQ(dialogs.Boxes[0].Text, "Cannot create file \"" + AbsolutePathText(dir.path()) +
                                       "\\com1.binx\". COM1 is a device of the system, not a file.");
  EXPECT_EQ(model.LastSavedPath(), std::nullopt);
  EXPECT_THAT(dir.Names(), ElementsAre("in.binx"));
}
#endif

TEST(MainWindowModelOutput, TheTypedDeadTimeSaysAtOnceWhetherASaveWouldReadIt) {
  struct Row {
    const char* separator;
    const char* text;
    const char* problem;
  };
  const std::vector<Row> rows = {
      {".", "24.7", ""},
      {".", "  24.7  ", ""},
      {",", "24,7", ""},
      {",", "24.7", "'24.7' is not a valid floating point value."},
      {".", "", "'' is not a valid floating point value."},
      {".", "1e99999", "'1e99999' is not a valid floating point value."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    ScriptedDialogs dialogs;
    MainWindowModel model(dialogs, kTitle, row.separator);
    model.SetOutputText(row.text);
    EXPECT_EQ(model.Control("edtDT_Out").Text, row.text);
    EXPECT_EQ(model.Control("edtDT_Out").Problem, row.problem);
    EXPECT_EQ(dialogs.Changes, 1U);
  }
}

// Every view that follows the Output group reads it from here, as the save reads it: once per
// change of the text or the check box.
TEST(MainWindowModelOutput, TheOutputSettingsAreReadOnceForTheSaveAndEveryView) {
  struct Row {
    const char* separator;
    bool checked;
    const char* text;
    std::optional<long double> deadTimeNs;
    const char* error;
  };
  const std::vector<Row> rows = {
      {".", true, "24.7", 24.7L, ""},
      {",", false, " 24,7 ", 24.7L, ""},
      {".", true, "1e-3", 1e-3L, ""},
      {",", true, "24.7", std::nullopt, "'24.7' is not a valid floating point value."},
      {".", false, "", std::nullopt, "'' is not a valid floating point value."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    ScriptedDialogs dialogs;
    MainWindowModel model(dialogs, kTitle, row.separator);
    EXPECT_EQ(model.Output(), (OutputSettings{false, 0.0L, ""}));
    model.SetOutputChecked(row.checked);
    model.SetOutputText(row.text);
    EXPECT_EQ(model.Output(), (OutputSettings{row.checked, row.deadTimeNs, row.error}));
  }
}

// A save keeps the open's revision, whatever it does to the image; only an open that completes
// counts, the same path opened again included.
TEST_F(MainWindowModelTest, OnlyACompletedOpenStartsAnotherOpenRevision) {
  const std::string path = Write("run.binx", Inconsistent());
  EXPECT_EQ(model.OpenRevision(), 0U);
  Open(path);
  EXPECT_EQ(model.OpenRevision(), 1U);
  dialogs.SaveAnswers.push_back(Utf8Text(dir / "out.binx"));
  model.ClickSave();
  EXPECT_EQ(model.FileRevision(), 2U);
  EXPECT_EQ(model.OpenRevision(), 1U);
  Open(Utf8Text(dir / "missing.binx"));
  EXPECT_EQ(model.OpenRevision(), 1U);
  Open(path);
  EXPECT_EQ(model.OpenRevision(), 2U);
}

TEST(MainWindowModelDrop, OnlyOneLocalFileIsTaken) {
  struct Row {
    std::vector<std::string> dropped;
    std::optional<std::string> taken;
  };
  const std::vector<Row> rows = {
      {{"/data/a.binx"}, "/data/a.binx"},
      {{}, std::nullopt},
      {{""}, std::nullopt},
      {{"/data/a.binx", "/data/b.binx"}, std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(MainWindowModel::DroppedFile(row.dropped), row.taken);
}

}  // namespace
}  // namespace binx::app
