#include "scripted_prompts.h"
#include "window_probe.h"

#include "win32/main_window.h"
#include "win32/readable_grey.h"

#include "app/main_window_controls.h"
#include "app/windows_text.h"
#include "core/dead_time_survey.h"
#include "core/file_image.h"
#include "tests/support/record_builder.h"

#include <shlobj.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using binx::app::ControlKind;
using binx::app::Utf8FromWide;
using binx::app::WideFromUtf8;
using binx::testing::BuildFile;
using binx::testing::Osl;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::EndsWith;
using ::testing::Ge;
using ::testing::IsEmpty;
using ::testing::StartsWith;

constexpr float kDeadTime = 2.47e-8F;
const std::wstring kConsistent = L"Dead time correction consistent throughout the BIN file";
const std::wstring kInconsistent = L"Dead time correction is not consistent throughout the BIN file";
constexpr char kTitle[] = "Binx-deadtime";

std::string Utf8(const std::filesystem::path& path) { return Utf8FromWide(path.wstring()); }

class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override { Make("."); }
  void TearDown() override { Form.reset(); }

  void Make(const std::string& separator) {
    Form.reset();
    Form = std::make_unique<TForm1>(Prompts, kTitle, separator);
    Form->Destroyed = [this] { ++DestroyedCount; };
    Prompts.Help = Form->HelpWindow().Handle();
    ShowWindow(Form->Handle(), SW_SHOW);
    SetForegroundWindow(Form->Handle());
    Pump();
  }

  void Pump() {
    probe::Pump([this](MSG& message) { return Form != nullptr && Form->PreTranslate(message); });
  }
  HWND Control(const char* name) const { return Form->Control(name); }
  void Click(const char* name) {
    SendMessageW(Control(name), BM_CLICK, 0, 0);
    Pump();
  }
  void Type(const char* name, const std::wstring& text) {
    SendMessageW(Control(name), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    Pump();
  }
  void Open(const std::optional<std::string>& answer) {
    Prompts.OpenAnswers.push_back(answer);
    Click("btnOpen");
  }
  // A key as the message loop gets it, to the focused control.
  void Key(UINT message, WPARAM key, LPARAM flags = 0) {
    MSG msg{GetFocus(), message, key, flags | 1, static_cast<DWORD>(GetMessageTime()), {}};
    if (!Form->PreTranslate(msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Pump();
  }
  std::wstring Shown(const char* name) const { return probe::Text(Control(name)); }

  // Every control shows what the model says of it.
  void ExpectShowsTheModel() const {
    for (const binx::app::ControlEntry& entry : binx::app::MainWindowControls()) {
      SCOPED_TRACE(entry.Name);
      const binx::app::ControlState& state = Form->Model().Control(entry.Name);
      const HWND control = Control(entry.Name);
      EXPECT_EQ(probe::ShownFlag(control), state.Shown);
      EXPECT_EQ(IsWindowEnabled(control) != FALSE, state.Enabled);
      if (entry.Kind == ControlKind::CheckBox) {
        EXPECT_EQ(SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED, state.Checked);
      }
      EXPECT_EQ(probe::Text(control), WideFromUtf8(state.Text));
    }
  }

  // How wide the control's text is in the control's font.
  static int TextWidth(HWND control) {
    const std::wstring text = probe::Text(control);
    HDC dc = GetDC(control);
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return size.cx;
  }

  // Every control's class, parent, place and size at dpi, and the client area's size unless
  // the window's frame was set from outside.
  void ExpectLayoutAt(UINT dpi, bool clientToo = true) const {
    const SIZE client = probe::ClientSize(Form->Handle());
    if (clientToo) {
      EXPECT_EQ(client.cx, probe::AtDpi(704, dpi));
      EXPECT_EQ(client.cy, probe::AtDpi(351, dpi));
    }
    for (const binx::app::ControlEntry& entry : binx::app::MainWindowControls()) {
      SCOPED_TRACE(entry.Name);
      const HWND control = Control(entry.Name);
      EXPECT_EQ(GetParent(control), entry.Parent == nullptr ? Form->Handle() : Control(entry.Parent));
      const LONG_PTR type = GetWindowLongPtrW(control, GWL_STYLE) & BS_TYPEMASK;
      switch (entry.Kind) {
        case ControlKind::Button:
          EXPECT_EQ(probe::ClassName(control), L"Button");
          EXPECT_EQ(type, BS_PUSHBUTTON);
          break;
        case ControlKind::GroupBox:
          EXPECT_EQ(probe::ClassName(control), L"Button");
          EXPECT_EQ(type, BS_GROUPBOX);
          break;
        case ControlKind::CheckBox:
          EXPECT_EQ(probe::ClassName(control), L"Button");
          EXPECT_EQ(type, BS_AUTOCHECKBOX);
          break;
        case ControlKind::Label:
          EXPECT_EQ(probe::ClassName(control), L"Static");
          break;
        case ControlKind::Edit:
        case ControlKind::Memo:
          EXPECT_EQ(probe::ClassName(control), L"Edit");
          break;
      }
      const RECT place = probe::PlaceInParent(control);
      EXPECT_EQ(place.left, probe::AtDpi(entry.Left, dpi));
      EXPECT_EQ(place.top, probe::AtDpi(entry.Top, dpi));
      if (entry.Kind == ControlKind::Label) {
        // Sized to its text: 13 pixels high at 96 dpi, as wide as its caption.
        EXPECT_NEAR(place.bottom - place.top, probe::AtDpi(13, dpi), dpi == 96 ? 0 : 1);
        EXPECT_EQ(place.right - place.left, TextWidth(control));
      } else {
        EXPECT_EQ(place.right - place.left, probe::AtDpi(entry.Width, dpi));
        EXPECT_EQ(place.bottom - place.top, probe::AtDpi(entry.Height, dpi));
      }
      LOGFONTW font{};
      GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font, &font);
      EXPECT_EQ(font.lfHeight, -MulDiv(8, static_cast<int>(dpi), 72));
      EXPECT_STREQ(font.lfFaceName, L"Tahoma");
    }
    // The Records button stands in its place.
    const POINT records{probe::AtDpi(608 + 37, dpi), probe::AtDpi(48 + 12, dpi)};
    EXPECT_EQ(ChildWindowFromPointEx(Form->Handle(), records, CWP_SKIPINVISIBLE), Control("btnRecords"));
  }

  std::string NameOf(HWND control) const {
    for (const binx::app::ControlEntry& entry : binx::app::MainWindowControls()) {
      if (Control(entry.Name) == control) return entry.Name;
    }
    return "?";
  }

  // The controls Tab goes through, from the first.
  std::vector<std::string> TabOrder() const {
    std::vector<std::string> order;
    const HWND first = GetNextDlgTabItem(Form->Handle(), nullptr, FALSE);
    for (HWND control = first; control != nullptr && order.size() < 20;) {
      order.push_back(NameOf(control));
      control = GetNextDlgTabItem(Form->Handle(), control, FALSE);
      if (control == first) break;
    }
    return order;
  }

  std::vector<std::string> ExpectedTabOrder() const {
    std::vector<std::string> order{"btnHelp"};
    // There are records to show once a file is loaded.
    if (Form->Model().Control("btnRecords").Enabled) order.push_back("btnRecords");
    order.push_back("btnOpen");
    if (!IsWindowVisible(Control("grpOutput"))) return order;
    order.insert(order.end(), {"btnSave", "chkDTenabledOut", "edtDT_Out"});
    return order;
  }

  // What every step is checked for besides its own outcome.
  void ExpectWindowIsTheModels() const {
    ExpectShowsTheModel();
    ExpectLayoutAt(probe::ExpectedDpi());
    EXPECT_THAT(TabOrder(), ElementsAreArray(ExpectedTabOrder()));
  }

  ScriptedPrompts Prompts;
  probe::TempFolder Folder;
  std::unique_ptr<TForm1> Form;
  int DestroyedCount = 0;
};

TEST_F(MainWindow, AtStartIsTheTablesWindowAndFocusesHelp) {
  EXPECT_EQ(probe::ClassName(Form->Handle()), L"TForm1");
  EXPECT_EQ(probe::Text(Form->Handle()), L"Program for changing dead time correction (V.1.2)");
  EXPECT_TRUE(probe::HasStyle(Form->Handle(), WS_OVERLAPPEDWINDOW));
  EXPECT_TRUE(probe::HasExStyle(Form->Handle(), WS_EX_ACCEPTFILES));
  EXPECT_EQ(GetDpiForWindow(Form->Handle()), probe::ExpectedDpi());
  ExpectWindowIsTheModels();
  EXPECT_FALSE(probe::ShownFlag(Control("grpOutput")));
  EXPECT_EQ(Shown("edtDT_Out"), L"0.0");
  EXPECT_EQ(GetFocus(), Control("btnHelp"));
  EXPECT_THAT(Prompts.Boxes, IsEmpty());
}

// One open and what the window shows after it.
struct OpenCase {
  const char* Name;
  std::function<std::optional<std::string>(const probe::TempFolder&)> Answer;
  bool Opens;  // the open completes and the window describes the new file
  std::wstring Verdict;
  bool InputBoxShown;
  bool InputBoxChecked;
  std::wstring InputDeadTime;  // empty: lblDT_In and edtDT_In hidden
  std::optional<ScriptedPrompts::Box> Box;
  std::string BoxTextStart;
  std::string BoxTextEnd;
};

void PrintTo(const OpenCase& row, std::ostream* out) { *out << row.Name; }

std::function<std::optional<std::string>(const probe::TempFolder&)> FileOf(std::vector<std::uint8_t> bytes) {
  return [bytes](const probe::TempFolder& folder) { return Utf8(folder.Write(L"run.binx", bytes)); };
}

std::function<std::optional<std::string>(const probe::TempFolder&)> Example(const char* name) {
  return [name](const probe::TempFolder&) { return Utf8(probe::HostPath(std::string(BINX_EXAMPLES_DIR "/") + name)); };
}

const OpenCase kOpenCases[] = {
    {"CorrectedVersion8", FileOf(BuildFile(8, {Osl({10, 20, 30}, 1, kDeadTime), Osl({5, 6}, 1, kDeadTime)})), true,
     kConsistent, true, true, L" 24.7", std::nullopt, "", ""},
    {"UncorrectedVersion7", FileOf(BuildFile(7, {Osl({10, 20}), Osl({5})})), true, kConsistent, true, false, L"",
     std::nullopt, "", ""},
    {"InconsistentVersion6", FileOf(BuildFile(6, {Osl({10}, 1, kDeadTime), Osl({5})})), true, kInconsistent, false,
     false, L"", std::nullopt, "", ""},
    {"ExampleWithAndWithout", Example("LMtest_with_and_withoutDT.binx"), true, kInconsistent, false, false, L"",
     std::nullopt, "", ""},
    {"ExampleWithout", Example("LMtest_withoutDT.binx"), true, kConsistent, true, false, L"", std::nullopt, "", ""},
    {"RefusedVersion", FileOf({0x06, 0x01, 0, 0, 0, 0}), false, L"", false, false, L"",
     ScriptedPrompts::Box::Information, "This program only supports version 6, 7 and 8 BINX files",
     "This program only supports version 6, 7 and 8 BINX files"},
    {"OneByte", FileOf({0x08}), false, L"", false, false, L"", ScriptedPrompts::Box::Error, "Stream read error.",
     "Stream read error."},
    {"Missing",
     [](const probe::TempFolder& folder) { return Utf8(folder.Path() / L"missing.binx"); }, false, L"", false, false,
     L"", ScriptedPrompts::Box::Error, "Cannot open file \"", "."},
    {"Cancelled", [](const probe::TempFolder&) { return std::nullopt; }, false, L"", false, false, L"", std::nullopt,
     "", ""},
};

class OpenWorkflow : public MainWindow, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenWorkflow, ShowsTheModelAfterTheOpen) {
  const OpenCase& row = GetParam();
  const std::optional<std::string> answer = row.Answer(Folder);
  Open(answer);
  EXPECT_EQ(Prompts.OpenQuestions, 1);
  ExpectWindowIsTheModels();
  if (row.Opens) {
    EXPECT_EQ(Shown("lblBINfilename"), WideFromUtf8(*answer));
    EXPECT_EQ(Shown("lblDTconsistancy"), row.Verdict);
    EXPECT_EQ(probe::ShownFlag(Control("chkDTenabledIn")), row.InputBoxShown);
    EXPECT_EQ(SendMessageW(Control("chkDTenabledIn"), BM_GETCHECK, 0, 0) == BST_CHECKED, row.InputBoxChecked);
    EXPECT_EQ(probe::ShownFlag(Control("edtDT_In")), !row.InputDeadTime.empty());
    EXPECT_EQ(probe::ShownFlag(Control("lblDT_In")), !row.InputDeadTime.empty());
    if (!row.InputDeadTime.empty()) {
      EXPECT_EQ(Shown("edtDT_In"), row.InputDeadTime);
    }
    EXPECT_TRUE(IsWindowVisible(Control("grpOutput")));
  } else {
    // As at start.
    EXPECT_EQ(Shown("lblBINfilename"), L"");
    EXPECT_EQ(Shown("lblDTconsistancy"), L"");
    EXPECT_FALSE(probe::ShownFlag(Control("grpOutput")));
    EXPECT_FALSE(probe::ShownFlag(Control("chkDTenabledIn")));
  }
  if (row.Box) {
    ASSERT_EQ(Prompts.Boxes.size(), 1U);
    const ScriptedPrompts::Shown& box = Prompts.Boxes.front();
    EXPECT_EQ(box.Kind, *row.Box);
    EXPECT_EQ(box.Caption, *row.Box == ScriptedPrompts::Box::Error ? kTitle : "Information");
    EXPECT_THAT(box.Text, StartsWith(row.BoxTextStart));
    EXPECT_THAT(box.Text, EndsWith(row.BoxTextEnd));
    EXPECT_EQ(box.Owner, Form->Handle());
    EXPECT_FALSE(box.HelpEnabled);
    EXPECT_TRUE(IsWindowEnabled(Form->HelpWindow().Handle()));
  } else {
    EXPECT_THAT(Prompts.Boxes, IsEmpty());
  }
  // The busy cursor came and went for every open the dialog confirmed.
  if (answer) {
    EXPECT_THAT(Prompts.BusyCalls, ElementsAre(true, false));
  }
}

INSTANTIATE_TEST_SUITE_P(Files, OpenWorkflow, ::testing::ValuesIn(kOpenCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(MainWindow, ARefusedOpenLeavesTheWindowAsTheLastOpenLeftIt) {
  const std::string first = Utf8(Folder.Write(L"first.binx", BuildFile(8, {Osl({1, 2}, 1, kDeadTime)})));
  Open(first);
  Open(Utf8(Folder.Write(L"refused.binx", {0x06, 0x01})));
  ExpectWindowIsTheModels();
  EXPECT_EQ(Shown("lblBINfilename"), WideFromUtf8(first));
  EXPECT_EQ(Shown("edtDT_In"), L" 24.7");
  EXPECT_TRUE(IsWindowVisible(Control("grpOutput")));
}

// One save after a completed open, and what follows it.
struct SaveCase {
  const char* Name;
  std::wstring Typed;  // into edtDT_Out before the save; empty: left as it is
  bool Checks;         // chkDTenabledOut clicked before the save
  std::function<std::optional<std::string>(const probe::TempFolder&)> Answer;
  bool Writes;
  std::optional<ScriptedPrompts::Box> Box;
  std::string BoxTextStart;
  std::string BoxTextEnd;
};

void PrintTo(const SaveCase& row, std::ostream* out) { *out << row.Name; }

std::function<std::optional<std::string>(const probe::TempFolder&)> OutputIn(const wchar_t* name) {
  return [name](const probe::TempFolder& folder) { return Utf8(folder.Path() / name); };
}

const SaveCase kSaveCases[] = {
    {"Succeeds", L"24.7", true, OutputIn(L"out.binx"), true, ScriptedPrompts::Box::Information, "",
     "\\out.binx with modified dead time correction successfully stored"},
    {"WithoutCorrection", L"", false, OutputIn(L"plain.binx"), true, ScriptedPrompts::Box::Information, "",
     "\\plain.binx with modified dead time correction successfully stored"},
    {"Cancelled", L"24.7", true, [](const probe::TempFolder&) { return std::nullopt; }, false, std::nullopt, "", ""},
    {"NotANumber", L"abc", true, OutputIn(L"out.binx"), false, ScriptedPrompts::Box::Error,
     "'abc' is not a valid floating point value.", "'abc' is not a valid floating point value."},
    {"CommaWhereTheSeparatorIsAFullStop", L"24,7", true, OutputIn(L"out.binx"), false, ScriptedPrompts::Box::Error,
     "'24,7' is not a valid floating point value.", "'24,7' is not a valid floating point value."},
    {"FolderMissing", L"24.7", true, OutputIn(L"missing\\out.binx"), false, ScriptedPrompts::Box::Error,
     "Cannot create file \"", "."},
};

class SaveWorkflow : public MainWindow, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveWorkflow, PassesTheOutputSettingsOnAndShowsTheOutcome) {
  const SaveCase& row = GetParam();
  const std::filesystem::path input = Folder.Write(L"run.binx", BuildFile(8, {Osl({100, 200}, 1, kDeadTime)}));
  Open(Utf8(input));
  if (!row.Typed.empty()) Type("edtDT_Out", row.Typed);
  if (row.Checks) Click("chkDTenabledOut");
  const std::optional<std::string> answer = row.Answer(Folder);
  Prompts.SaveAnswers.push_back(answer);
  Click("btnSave");

  ExpectWindowIsTheModels();
  EXPECT_EQ(Form->Model().Control("chkDTenabledOut").Checked, row.Checks);
  ASSERT_EQ(Prompts.SaveQuestions.size(), 1U);
  EXPECT_EQ(Prompts.SaveQuestions[0].FileName, Utf8(Folder.Path() / L"run_DTmod.binx"));
  EXPECT_EQ(Prompts.SaveQuestions[0].InitialDirectory, Utf8(Folder.Path()) + "\\");
  if (answer) {
    EXPECT_EQ(std::filesystem::exists(binx::app::WideFromUtf8(*answer)), row.Writes);
  }
  if (row.Box) {
    ASSERT_EQ(Prompts.Boxes.size(), 1U);
    const ScriptedPrompts::Shown& box = Prompts.Boxes.front();
    EXPECT_EQ(box.Kind, *row.Box);
    EXPECT_EQ(box.Caption, *row.Box == ScriptedPrompts::Box::Error ? kTitle : "Information");
    EXPECT_THAT(box.Text, StartsWith(row.BoxTextStart));
    EXPECT_THAT(box.Text, EndsWith(row.BoxTextEnd));
    EXPECT_EQ(box.Owner, Form->Handle());
    EXPECT_FALSE(box.HelpEnabled);
  } else {
    EXPECT_THAT(Prompts.Boxes, IsEmpty());
  }
  // The input group still describes the file as it was opened.
  EXPECT_EQ(Shown("edtDT_In"), L" 24.7");
}

INSTANTIATE_TEST_SUITE_P(Outputs, SaveWorkflow, ::testing::ValuesIn(kSaveCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(MainWindow, MarksTheOutputDeadTimeWhileASaveWouldRefuseIt) {
  Open(Utf8(Folder.Write(L"run.binx", BuildFile(8, {Osl({1}, 1, kDeadTime)}))));
  const HWND edit = Control("edtDT_Out");
  const auto background = [&] {
    HDC dc = GetDC(edit);
    // Asked of the group as the edit itself asks; the group passes it on to the window.
    SendMessageW(GetParent(edit), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(edit));
    const COLORREF colour = GetBkColor(dc);
    ReleaseDC(edit, dc);
    return colour;
  };
  const COLORREF normal = background();
  EXPECT_EQ(Form->TipText("edtDT_Out"), L"");

  Type("edtDT_Out", L"abc");
  EXPECT_EQ(Form->TipText("edtDT_Out"), L"'abc' is not a valid floating point value.");
  EXPECT_NE(background(), normal);
  ExpectShowsTheModel();

  Type("edtDT_Out", L" 24.7 ");
  EXPECT_EQ(Form->TipText("edtDT_Out"), L"");
  EXPECT_EQ(background(), normal);
  EXPECT_EQ(Form->Model().Control("edtDT_Out").Text, " 24.7 ");
}

TEST_F(MainWindow, ALongPathCutOffByItsGroupIsInTheLabelsTooltip) {
  const std::filesystem::path shortName = Folder.Write(L"a.binx", BuildFile(8, {Osl({1})}));
  Open(Utf8(shortName));
  EXPECT_EQ(Form->TipText("lblBINfilename"), L"");
  const std::filesystem::path longName = Folder.Write(std::wstring(120, L'x') + L".binx", BuildFile(8, {Osl({1})}));
  Open(Utf8(longName));
  EXPECT_EQ(Shown("lblBINfilename"), longName.wstring());
  EXPECT_EQ(Form->TipText("lblBINfilename"), longName.wstring());
  Open(Utf8(shortName));
  EXPECT_EQ(Form->TipText("lblBINfilename"), L"");
}

TEST_F(MainWindow, ShowsAndReadsNumbersWithTheSeparatorItIsGiven) {
  Make(",");
  EXPECT_EQ(Shown("edtDT_Out"), L"0,0");
  Open(Utf8(Folder.Write(L"run.binx", BuildFile(7, {Osl({1}, 1, kDeadTime)}))));
  EXPECT_EQ(Shown("edtDT_In"), L" 24,7");
  Type("edtDT_Out", L"24.7");
  EXPECT_EQ(Form->TipText("edtDT_Out"), L"'24.7' is not a valid floating point value.");
  Type("edtDT_Out", L"24,7");
  EXPECT_EQ(Form->TipText("edtDT_Out"), L"");
}

// The window as the program makes it, with the separator of the prefix's locale; the run in a
// prefix whose separator is a comma says so in BINX_EXPECTED_DECIMAL.
TEST_F(MainWindow, InTheUsersLocaleShowsAndSavesNumbersWithItsSeparator) {
  Form.reset();
  Form = std::make_unique<TForm1>(Prompts, kTitle);
  Prompts.Help = Form->HelpWindow().Handle();
  ShowWindow(Form->Handle(), SW_SHOW);
  Pump();
  const char* expected = std::getenv("BINX_EXPECTED_DECIMAL");
  const std::wstring separator = WideFromUtf8(expected != nullptr ? expected : ".");
  EXPECT_EQ(Shown("edtDT_Out"), L"0" + separator + L"0");
  Open(Utf8(Folder.Write(L"run.binx", BuildFile(8, {Osl({100, 200})}))));
  Type("edtDT_Out", L"24" + separator + L"7");
  Click("chkDTenabledOut");
  const std::filesystem::path output = Folder.Path() / L"out.binx";
  Prompts.SaveAnswers.push_back(Utf8(output));
  Click("btnSave");
  ASSERT_EQ(Prompts.Boxes.size(), 1U);
  ASSERT_EQ(Prompts.Boxes[0].Kind, ScriptedPrompts::Box::Information) << Prompts.Boxes[0].Text;
  binx::FileImage saved = binx::FileImage::FromBytes(probe::ReadAll(output));
  const binx::DeadTimeSurvey survey = binx::SurveyDeadTime(saved, 8);
  EXPECT_TRUE(survey.Found);
  EXPECT_EQ(survey.RefDTenabled, 1);
  EXPECT_EQ(survey.RefDeadTime, kDeadTime);
}

TEST_F(MainWindow, GreyedTextIsReadableEvenWhereTheSystemsGreyIsNot) {
  // A grey text of the system's that is hard to read on its face (about 2.3:1).
  struct FaintGrey {
    INT Element = COLOR_GRAYTEXT;
    COLORREF System = GetSysColor(COLOR_GRAYTEXT);
    FaintGrey() {
      const COLORREF faint = RGB(0xa8, 0xa8, 0xa8);
      SetSysColors(1, &Element, &faint);
    }
    // The colours are the session's, kept by the prefix's server for the tests after this.
    ~FaintGrey() { SetSysColors(1, &Element, &System); }
  } const faint;
  ASSERT_EQ(GetSysColor(COLOR_GRAYTEXT), RGB(0xa8, 0xa8, 0xa8));
  Open(Utf8(Folder.Write(L"run.binx", BuildFile(8, {Osl({1}, 1, kDeadTime)}))));
  for (const char* name : {"edtDT_In", "chkDTenabledIn"}) {
    SCOPED_TRACE(name);
    ASSERT_FALSE(IsWindowEnabled(Control(name)));
    const probe::Drawn drawn = probe::Draw(Control(name));
    EXPECT_NE(drawn.Darkest, drawn.Corner) << "no text was drawn";
    EXPECT_THAT(binx::win32::ContrastRatio(drawn.Darkest, GetSysColor(COLOR_BTNFACE)), Ge(4.5));
  }
  const probe::Drawn memo = probe::Draw(Form->HelpWindow().Memo1());
  EXPECT_THAT(binx::win32::ContrastRatio(memo.Darkest, GetSysColor(COLOR_BTNFACE)), Ge(4.5));
}

// A drop as the shell makes it: a DROPFILES block with the wide names, each ended by a zero.
HDROP Drop(const std::vector<std::wstring>& files) {
  std::wstring names;
  for (const std::wstring& file : files) names += file + L'\0';
  names += L'\0';
  const std::size_t size = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GHND, size);
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(), names.size() * sizeof(wchar_t));
  GlobalUnlock(memory);
  return static_cast<HDROP>(memory);
}

TEST_F(MainWindow, OpensOneDroppedFileAndRefusesSeveral) {
  const std::filesystem::path first = Folder.Write(L"first.binx", BuildFile(8, {Osl({1}, 1, kDeadTime)}));
  const std::filesystem::path second = Folder.Write(L"second.binx", BuildFile(8, {Osl({1})}));
  SendMessageW(Form->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(Drop({first.wstring(), second.wstring()})), 0);
  Pump();
  EXPECT_EQ(Shown("lblBINfilename"), L"");
  SendMessageW(Form->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(Drop({first.wstring()})), 0);
  Pump();
  EXPECT_EQ(Shown("lblBINfilename"), first.wstring());
  EXPECT_EQ(Prompts.OpenQuestions, 0);
  ExpectWindowIsTheModels();
}

TEST_F(MainWindow, OpensTheCommandLinesFileOnceTheLoopRuns) {
  const std::filesystem::path file = Folder.Write(L"r\u00e9sum\u00e9.binx", BuildFile(6, {Osl({1}, 1, kDeadTime)}));
  Form->OpenWhenRunning(Utf8(file));
  EXPECT_EQ(Shown("lblBINfilename"), L"");
  Pump();
  EXPECT_EQ(Shown("lblBINfilename"), file.wstring());
  EXPECT_EQ(Shown("edtDT_In"), L" 24.7");
}

TEST_F(MainWindow, TabAndShiftTabGoThroughTheTabOrder) {
  Open(Utf8(Folder.Write(L"run.binx", BuildFile(8, {Osl({1})}))));
  SetFocus(Control("btnHelp"));
  std::vector<std::string> forward{NameOf(GetFocus())};
  for (int step = 0; step < 6; ++step) {
    Key(WM_KEYDOWN, VK_TAB);
    forward.push_back(NameOf(GetFocus()));
  }
  EXPECT_THAT(forward,
              ElementsAre("btnHelp", "btnRecords", "btnOpen", "btnSave", "chkDTenabledOut", "edtDT_Out", "btnHelp"));

  BYTE keys[256] = {};
  GetKeyboardState(keys);
  keys[VK_SHIFT] = 0x80;
  SetKeyboardState(keys);
  std::vector<std::string> backward{NameOf(GetFocus())};
  for (int step = 0; step < 6; ++step) {
    Key(WM_KEYDOWN, VK_TAB);
    backward.push_back(NameOf(GetFocus()));
  }
  keys[VK_SHIFT] = 0;
  SetKeyboardState(keys);
  EXPECT_THAT(backward,
              ElementsAre("btnHelp", "edtDT_Out", "chkDTenabledOut", "btnSave", "btnOpen", "btnRecords", "btnHelp"));
}

struct KeyCase {
  const char* Name;
  const char* Focused;
  UINT Key;
  int OpenQuestions;
  bool HelpShown;
};

void PrintTo(const KeyCase& row, std::ostream* out) { *out << row.Name; }

class KeyPress : public MainWindow, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyPress, PressesTheFocusedButton) {
  SetFocus(Control(GetParam().Focused));
  ASSERT_EQ(GetFocus(), Control(GetParam().Focused));
  Key(WM_KEYDOWN, GetParam().Key);
  Key(WM_CHAR, GetParam().Key == VK_RETURN ? L'\r' : L' ');
  Key(WM_KEYUP, GetParam().Key, 0xC0000000);
  EXPECT_EQ(Prompts.OpenQuestions, GetParam().OpenQuestions);
  EXPECT_EQ(IsWindowVisible(Form->HelpWindow().Handle()) != FALSE, GetParam().HelpShown);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyPress,
                         ::testing::Values(KeyCase{"ReturnOnOpen", "btnOpen", VK_RETURN, 1, false},
                                           KeyCase{"ReturnOnHelp", "btnHelp", VK_RETURN, 0, true},
                                           KeyCase{"SpaceOnOpen", "btnOpen", VK_SPACE, 1, false},
                                           KeyCase{"SpaceOnHelp", "btnHelp", VK_SPACE, 0, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(MainWindow, AltF4ClosesTheActiveWindow) {
  const HWND help = Form->HelpWindow().Handle();
  Click("btnHelp");
  ASSERT_TRUE(IsWindowVisible(help));
  // Alt held: the context bit of a system key. In the help window it only hides it.
  const auto altF4 = [this](HWND to) {
    MSG msg{to, WM_SYSKEYDOWN, VK_F4, (1 << 29) | 1, static_cast<DWORD>(GetMessageTime()), {}};
    if (!Form->PreTranslate(msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Pump();
  };
  altF4(help);
  EXPECT_FALSE(IsWindowVisible(help));
  EXPECT_EQ(DestroyedCount, 0);
  altF4(Control("btnOpen"));
  EXPECT_EQ(DestroyedCount, 1);
  EXPECT_EQ(Form->Handle(), nullptr);
  EXPECT_FALSE(IsWindow(help));
}

TEST_F(MainWindow, EscapeHidesTheHelpWindowWhereItWasLeft) {
  const HWND help = Form->HelpWindow().Handle();
  Click("btnHelp");
  ASSERT_TRUE(IsWindowVisible(help));
  SetWindowPos(help, nullptr, 37, 41, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  // The help window holds nothing that takes the keyboard, so its keys come to it.
  const auto key = [this, help](UINT message) {
    MSG msg{help, message, VK_ESCAPE, 1, static_cast<DWORD>(GetMessageTime()), {}};
    if (!Form->PreTranslate(msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Pump();
  };
  key(WM_KEYDOWN);
  key(WM_KEYUP);
  EXPECT_FALSE(IsWindowVisible(help));
  EXPECT_TRUE(IsWindow(help));
  EXPECT_TRUE(IsWindowVisible(Form->Handle()));
  Click("btnHelp");
  EXPECT_TRUE(IsWindowVisible(help));
  const RECT again = probe::PlaceInParent(help);
  EXPECT_EQ(again.left, 37);
  EXPECT_EQ(again.top, 41);
}

TEST_F(MainWindow, HelpShowsOneWindowOwnedByTheMainWindowAndStaysOpenThroughAnOpen) {
  Click("btnHelp");
  Click("btnHelp");
  int helpWindows = 0;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM count) {
        if (probe::ClassName(window) == L"TfrmHelp") ++*reinterpret_cast<int*>(count);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&helpWindows));
  EXPECT_EQ(helpWindows, 1);
  const HWND help = Form->HelpWindow().Handle();
  EXPECT_TRUE(IsWindowVisible(help));
  EXPECT_EQ(GetWindow(help, GW_OWNER), Form->Handle());
  Open(Utf8(Folder.Write(L"run.binx", BuildFile(8, {Osl({1})}))));
  EXPECT_TRUE(IsWindowVisible(help));
  SendMessageW(help, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindowVisible(help));
  EXPECT_TRUE(IsWindow(help));
  EXPECT_TRUE(IsWindow(Form->Handle()));
}

TEST_F(MainWindow, LayoutFollowsADpiChange) {
  const UINT from = probe::ExpectedDpi();
  const UINT to = from * 3 / 2;
  RECT suggested{50, 60, 0, 0};
  RECT frame{0, 0, probe::AtDpi(704, to), probe::AtDpi(351, to)};
  AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(GetWindowLongPtrW(Form->Handle(), GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongPtrW(Form->Handle(), GWL_EXSTYLE)), to);
  suggested.right = suggested.left + frame.right - frame.left;
  suggested.bottom = suggested.top + frame.bottom - frame.top;
  SendMessageW(Form->Handle(), WM_DPICHANGED, MAKEWPARAM(to, to), reinterpret_cast<LPARAM>(&suggested));
  Pump();
  // Wine draws the frame at the system's density whatever the message says, so the client
  // area is the suggested frame less Wine's: only the controls are compared.
  ExpectLayoutAt(to, false);
  const RECT place = probe::PlaceInParent(Form->Handle());
  EXPECT_EQ(place.left, 50);
  EXPECT_EQ(place.top, 60);
}

}  // namespace
