#include "main_window_model.h"

#include "dead_time_text.h"
#include "error_text.h"
#include "failure.h"
#include "main_window_controls.h"
#include "path_text.h"
#include "record_counts.h"
#include "record_impact.h"
#include "save_workflow.h"

#include "core/binx_error.h"
#include "core/extended_float.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

namespace binx::app {

namespace {

constexpr const char* kInformation = "Information";

// The busy cursor for a scope, set back on every way out, before any box is shown.
class BusyScope {
 public:
  explicit BusyScope(MainWindowDialogs& dialogs) : Dialogs(dialogs) { Dialogs.SetBusy(true); }
  ~BusyScope() { Dialogs.SetBusy(false); }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  MainWindowDialogs& Dialogs;
};

std::vector<ControlState> StatesAtStart(const std::string& decimalSeparator) {
  std::vector<ControlState> states;
  for (const ControlEntry& entry : MainWindowControls()) {
    ControlState state;
    state.Shown = entry.ShownAtStart;
    state.Enabled = entry.EnabledAtStart;
    // Zero as the user's locale writes it, so that an untouched dead time is one a save reads.
    state.Text = entry.Kind == ControlKind::Edit ? "0" + decimalSeparator + "0" : entry.Caption;
    states.push_back(std::move(state));
  }
  return states;
}

}  // namespace

MainWindowModel::MainWindowModel(MainWindowDialogs& dialogs, std::string applicationTitle,
                                 std::string decimalSeparator)
    : Dialogs(dialogs),
      Title(std::move(applicationTitle)),
      Separator(std::move(decimalSeparator)),
      States(StatesAtStart(Separator)) {}

const ControlState& MainWindowModel::Control(std::string_view name) const {
  const auto controls = MainWindowControls();
  const auto found = std::find_if(controls.begin(), controls.end(),
                                  [name](const ControlEntry& entry) { return entry.Name == name; });
  if (found == controls.end()) throw std::out_of_range("the main window has no control " + std::string(name));
  return States[static_cast<std::size_t>(found - controls.begin())];
}

ControlState& MainWindowModel::Mutable(std::string_view name) { return const_cast<ControlState&>(Control(name)); }

// Every action ends here rather than in a toolkit's event loop, which may not take exceptions;
// a GUI thread may also run in less than the extended precision the arithmetic is defined in.
template <typename Action>
void MainWindowModel::Guarded(Action&& action) {
  std::string message;
  try {
    const ExtendedPrecisionScope precision;
    std::forward<Action>(action)();
    return;
  } catch (const std::exception&) {
    message = WithFullStop(CurrentFailure().Message);
  }
  Dialogs.ShowError(Title, message);
}

void MainWindowModel::ClickOpen() {
  std::optional<std::string> chosen;
  Guarded([&] { chosen = Dialogs.ChooseOpenPath(); });
  if (chosen) OpenFile(*chosen);
}

void MainWindowModel::OpenFile(const std::string& path) {
  Guarded([&] {
    // Opened into a result of its own: until the open has completed, the window and the file
    // it describes stay exactly as they were.
    OpenedFile opened;
    SurveyDisplay display;
    try {
      const BusyScope busy(Dialogs);
      opened = OpenBinxFile(PathFromUtf8(path));
      display = DisplayOf(opened.Survey, Separator);
    } catch (const BinxError& error) {
      // A refused version is an outcome to tell, not an error.
      if (error.Kind() != ErrorKind::UnsupportedVersion) throw;
      Dialogs.ShowInformation(kInformation, error.what());
      return;
    }
    Opened = std::move(opened);
    SavedPath.reset();
    SaveReport.reset();
    ++Revision;
    ++Opens;
    Mutable("lblBINfilename").Text = path;
    ShowSurveyOf(display);
    Mutable("btnRecords").Enabled = true;
    Dialogs.ControlsChanged();
  });
}

void MainWindowModel::ShowSurveyOf(const SurveyDisplay& display) {
  Mutable("lblDTconsistancy").Text = display.Verdict;
  ControlState& checkBox = Mutable("chkDTenabledIn");
  ControlState& label = Mutable("lblDT_In");
  ControlState& edit = Mutable("edtDT_In");
  if (display.Consistent) {
    checkBox.Shown = true;
    checkBox.Checked = display.ShowsDeadTime;
    if (display.ShowsDeadTime) edit.Text = display.DeadTimeText;
    edit.Shown = display.ShowsDeadTime;
    label.Shown = display.ShowsDeadTime;
  } else {
    // The check box keeps its state, hidden.
    checkBox.Shown = false;
    label.Shown = false;
    edit.Shown = false;
  }
  Mutable("grpOutput").Shown = true;
}

void MainWindowModel::ClickSave() {
  if (!Opened) return;
  Guarded([&] {
    const SaveProposal proposal = ProposeOutputPath(Utf8Text(Opened->Path));
    const std::optional<std::string> chosen = Dialogs.ChooseSavePath(proposal.InitialDirectory, proposal.FileName);
    if (!chosen) return;
    if (DeadTimeTextFailure) throw *DeadTimeTextFailure;
    const Extended requestedNs = Settings.RequestedDeadTimeNs.value_or(0.0L);
    // What the report says of the input is known only now: the rewrite changes the image in
    // place. After a save the image is the file that save stored, and so named.
    ReportedFile input = ReportedFileOf(SavedPath.value_or(Utf8Text(Opened->Path)), Opened->Image.Bytes());
    const ImpactSettings impactSettings{Settings.ApplyCorrection, requestedNs};
    const RecordListing listing = ListRecords(*Opened);
    const FileImpact impact = ImpactOfFile(*Opened, listing, impactSettings);
    // From here on the image changes in place, whether the save ends well or not.
    const auto imageChanged = [this] {
      ++Revision;
      Dialogs.ControlsChanged();
    };
    try {
      // A FIFO nobody reads would freeze the window for good: it fails at once instead.
      RewriteAndSave(*Opened, Settings.ApplyCorrection, requestedNs, PathFromUtf8(*chosen),
                     ReaderWait::FailAtOnce);
    } catch (...) {
      imageChanged();
      throw;
    }
    // Before the change is shown, so that the records view names what it now shows.
    SavedPath = *chosen;
    SaveReport = MakeRewriteReport(std::move(input), ReportedFileOf(*chosen, Opened->Image.Bytes()), listing, impact,
                                   impactSettings);
    imageChanged();
    Dialogs.ShowInformation(kInformation, SavedMessage(*chosen));
  });
}

void MainWindowModel::SetOutputText(std::string text) {
  ControlState& edit = Mutable("edtDT_Out");
  edit.Text = std::move(text);
  // The save still reads the text only once the output file is chosen; this only warns early.
  edit.Problem.clear();
  DeadTimeTextFailure.reset();
  Settings.DeadTimeTextError.clear();
  try {
    const ExtendedPrecisionScope precision;
    Settings.RequestedDeadTimeNs = ParseDeadTimeNs(edit.Text, Separator);
  } catch (const BinxError& error) {
    // Kept whole: the save raises it as it stands once the output file is chosen.
    DeadTimeTextFailure = error;
    Settings.RequestedDeadTimeNs.reset();
    edit.Problem = WithFullStop(error.what());
    Settings.DeadTimeTextError = edit.Problem;
  }
  Dialogs.ControlsChanged();
}

void MainWindowModel::SetOutputChecked(bool checked) {
  Mutable("chkDTenabledOut").Checked = checked;
  Settings.ApplyCorrection = checked;
}

const OpenedFile* MainWindowModel::File() const { return Opened ? &*Opened : nullptr; }

std::optional<std::string> MainWindowModel::DroppedFile(std::span<const std::string> localFiles) {
  if (localFiles.size() != 1 || localFiles.front().empty()) return std::nullopt;
  return localFiles.front();
}

}  // namespace binx::app
