#pragma once

#include "open_workflow.h"
#include "opened_file.h"
#include "rewrite_report.h"

#include "core/binx_error.h"
#include "core/extended_float.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// What the main window shows and does, without a toolkit: each front end builds the controls
// of MainWindowControls(), copies each one's ControlState onto it, and passes on clicks, typing
// and drops. The open and save workflows, the boxes they show and their texts are decided here
// once for every front end.
namespace binx::app {

// What one control of MainWindowControls() shows. A control inside a hidden group is seen only
// once the group is shown; Shown is its own flag.
struct ControlState {
  bool Shown = true;
  bool Enabled = true;
  bool Checked = false;  // check boxes only
  std::string Text;      // the caption, or an edit's text; UTF-8
  // Only for edtDT_Out: why a save would refuse the text as it stands (the error box's text),
  // empty when it would read it. A front end marks the edit while this is not empty.
  std::string Problem;
};

// The main window's modal dialogs and boxes and its busy cursor, which each front end shows in
// its own way and tests answer from a script. Texts and paths in UTF-8; a path comes back
// exactly as the user chose it.
class MainWindowDialogs {
 public:
  virtual ~MainWindowDialogs() = default;

  // The path confirmed in the open dialog, or nothing when the user cancels.
  virtual std::optional<std::string> ChooseOpenPath() = 0;
  // The path confirmed in the save dialog, which starts in initialDirectory with fileName
  // proposed and asks itself before an existing file is replaced; nothing when cancelled.
  virtual std::optional<std::string> ChooseSavePath(const std::string& initialDirectory,
                                                    const std::string& fileName) = 0;
  // Modal boxes with one OK button: the information icon, and the error icon.
  virtual void ShowInformation(const std::string& caption, const std::string& text) = 0;
  virtual void ShowError(const std::string& caption, const std::string& text) = 0;
  // The busy cursor over the whole application while a file loads; it is always set back
  // before a box of that open comes up.
  virtual void SetBusy(bool busy) = 0;
  // What the controls show has changed: show it now. Called before any box that follows the
  // change, so that the box appears over the window as it now is. An edit whose text is
  // already the one shown is best left untouched, or typing in it would lose its caret.
  virtual void ControlsChanged() = 0;
};

// The Output group as a save would read it, parsed once each time it changes, for every view
// that follows it.
struct OutputSettings {
  bool ApplyCorrection = false;
  // None when edtDT_Out's text does not read as a dead time; DeadTimeTextError then says why
  // (the save's error box's sentence).
  std::optional<Extended> RequestedDeadTimeNs = 0.0L;
  std::string DeadTimeTextError;

  friend bool operator==(const OutputSettings&, const OutputSettings&) = default;
};

class MainWindowModel {
 public:
  // applicationTitle is the error boxes' caption (see ApplicationTitle); decimalSeparator is
  // the user's locale's, for the dead times shown and read. dialogs must outlive the model.
  MainWindowModel(MainWindowDialogs& dialogs, std::string applicationTitle, std::string decimalSeparator);

  // What the control named in MainWindowControls() shows now; an unknown name is a
  // programming error (std::out_of_range).
  [[nodiscard]] const ControlState& Control(std::string_view name) const;

  // btnOpen: the open dialog, then OpenFile with the chosen path.
  void ClickOpen();
  // The open workflow for a path chosen elsewhere (the command line, a drop): the busy cursor,
  // the boxes and the state afterwards are those of btnOpen. An open that does not complete
  // leaves the window and the file it describes as they were.
  void OpenFile(const std::string& path);
  // btnSave: proposes NAME_DTmod.binx beside the opened file, reads edtDT_Out, rewrites the
  // image and stores it; offered only once an open has completed.
  void ClickSave();

  // The user changed edtDT_Out's text or chkDTenabledOut; the model never changes them itself.
  void SetOutputText(std::string text);
  void SetOutputChecked(bool checked);

  // The file the window describes (the last completed open, rewritten in place by each save),
  // or nothing before the first completed open.
  [[nodiscard]] const OpenedFile* File() const;
  // The output path (UTF-8, as chosen) of the last save that completed since the last
  // completed open, whose records the image now holds; nothing before such a save.
  [[nodiscard]] const std::optional<std::string>& LastSavedPath() const { return SavedPath; }
  // The lab notebook's record of that save: the input as opened (name, size and SHA-256 of
  // the bytes before the rewrite changed them), its records and what the save's settings
  // would change in them, the output as stored; nothing before such a save.
  [[nodiscard]] const std::optional<RewriteReport>& LastSaveReport() const { return SaveReport; }
  // Counts every open that completed and every save that changed the image, so that a view of
  // the records knows when to read them again.
  [[nodiscard]] std::uint64_t FileRevision() const { return Revision; }
  // Counts every open that completed: a view whose file has the same open revision shows the
  // same file, rewritten in place by the saves since, whatever the paths say.
  [[nodiscard]] std::uint64_t OpenRevision() const { return Opens; }

  // The Output settings as they stand, read from the controls' state once per change.
  [[nodiscard]] const OutputSettings& Output() const { return Settings; }

  // The one file a drop opens: exactly one dropped item, a local file (an empty entry stands
  // for anything that is not one). Nothing otherwise, and then the drop is refused.
  [[nodiscard]] static std::optional<std::string> DroppedFile(std::span<const std::string> localFiles);

 private:
  ControlState& Mutable(std::string_view name);
  void ShowSurveyOf(const SurveyDisplay& display);
  template <typename Action>
  void Guarded(Action&& action);

  MainWindowDialogs& Dialogs;
  std::string Title;
  std::string Separator;
  std::vector<ControlState> States;  // in the order of MainWindowControls()
  std::optional<OpenedFile> Opened;
  std::optional<std::string> SavedPath;
  std::optional<RewriteReport> SaveReport;
  std::uint64_t Revision = 0;
  std::uint64_t Opens = 0;
  OutputSettings Settings;
  // Why the dead time's text does not read, to raise as the save's error.
  std::optional<BinxError> DeadTimeTextFailure;
};

}  // namespace binx::app
