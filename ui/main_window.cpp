#include "main_window.h"

#include "busy_cursor.h"
#include "help_window.h"
#include "readable_palette.h"
#include "records_window.h"
#include "text_conversion.h"
#include "user_dialogs.h"
#include "window_font.h"

#include "app/dead_time_text.h"
#include "app/error_text.h"
#include "app/failure.h"
#include "app/main_window_controls.h"
#include "app/open_workflow.h"
#include "app/save_workflow.h"
#include "core/binx_error.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The icon sits in a static library, whose resources are linked only when asked for by name.
// Outside every namespace, as the resource's initialiser is declared where this is called.
static void InitialiseResourcesOnce() {
  static const bool initialised = [] {
    Q_INIT_RESOURCE(resources);
    return true;
  }();
  (void)initialised;
}

namespace {

const QString kInformation = QStringLiteral("Information");

template <typename Control>
Control* MakeControl(QWidget* parent, const char* name, int left, int top, int width, int height) {
  auto* control = new Control(parent);
  control->setObjectName(QString::fromLatin1(name));
  control->setGeometry(left, top, width, height);
  return control;
}

QLabel* MakeLabel(QWidget* parent, const char* name, int left, int top, const QString& caption) {
  auto* label = new QLabel(parent);
  // A file named "<b>run.binx" is shown as it is named, never as markup.
  label->setTextFormat(Qt::PlainText);
  label->setText(caption);
  label->setObjectName(QString::fromLatin1(name));
  label->move(left, top);
  label->adjustSize();
  return label;
}

// Labels grow to the right with their caption: nothing wraps or is cut off.
void SetCaption(QLabel* label, const QString& caption) {
  label->setText(caption);
  label->adjustSize();
}

// The one setting of the user's locale that serves both for showing and for reading numbers.
std::string DecimalSeparator() { return binx::ui::ToUtf8(QLocale::system().decimalPoint()); }

// Zero as the user's locale writes it, so that an untouched dead time is one the save reads.
QString ZeroText() { return QStringLiteral("0") + QLocale::system().decimalPoint() + QStringLiteral("0"); }

// The local file of a drop of exactly one file; nothing for several files or anything else.
std::optional<QString> DroppedFile(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls()) return std::nullopt;
  const QList<QUrl> urls = data->urls();
  if (urls.size() != 1 || !urls.front().isLocalFile()) return std::nullopt;
  return urls.front().toLocalFile();
}

// As on Windows, and as keyboard users expect, Return and Enter press a focused button; a
// button outside a dialog takes only the space bar unless told so.
QPushButton* MakeButton(QWidget* parent, const char* name, int left, int top, int width, int height,
                        const QString& caption) {
  auto* button = MakeControl<QPushButton>(parent, name, left, top, width, height);
  button->setText(caption);
  button->setAutoDefault(true);
  return button;
}

}  // namespace

TForm1::TForm1(binx::ui::UserDialogs& dialogs, QWidget* parent) : QWidget(parent), Dialogs(dialogs) {
  InitialiseResourcesOnce();
  const binx::app::WindowEntry& window = binx::app::MainWindow();
  setObjectName(QString::fromLatin1(window.Name));
  setWindowTitle(QString::fromLatin1(window.Caption));
  setWindowIcon(QIcon(QStringLiteral(":/binx-deadtime.svg")));
  setFont(binx::ui::WindowFont());
  resize(window.ClientWidth, window.ClientHeight);
  ApplicationTitle = binx::ui::FromUtf8(binx::app::ApplicationTitle(
      binx::ui::ToUtf8(QFileInfo(QCoreApplication::applicationFilePath()).fileName())));

  binx::ui::UseReadableDisabledText(*this);
  setAcceptDrops(true);

  BuildControls();
  // Given before the window is shown, the focus goes to btnHelp when the window becomes active.
  btnHelp->setFocus();

  connect(btnHelp, &QPushButton::clicked, this, &TForm1::btnHelpClick);
  connect(btnOpen, &QPushButton::clicked, this, &TForm1::btnOpenClick);
  connect(btnSave, &QPushButton::clicked, this, &TForm1::btnSaveClick);
  connect(btnRecords, &QPushButton::clicked, this, &TForm1::btnRecordsClick);
  connect(edtDT_Out, &QLineEdit::textChanged, this, &TForm1::edtDT_OutEdited);
  connect(edtDT_Out, &QLineEdit::textChanged, this, &TForm1::PassOutputSettings);
  connect(chkDTenabledOut, &QCheckBox::toggled, this, &TForm1::PassOutputSettings);
}

void TForm1::BuildControls() {
  std::vector<std::pair<int, QWidget*>> tabOrder;
  for (const binx::app::ControlEntry& entry : binx::app::MainWindowControls()) {
    QWidget* parent = entry.Parent == nullptr ? this : findChild<QWidget*>(QString::fromLatin1(entry.Parent));
    const QString caption = QString::fromLatin1(entry.Caption);
    QWidget* control = nullptr;
    switch (entry.Kind) {
      case binx::app::ControlKind::Button:
        control = MakeButton(parent, entry.Name, entry.Left, entry.Top, entry.Width, entry.Height, caption);
        break;
      case binx::app::ControlKind::GroupBox:
        control = MakeControl<QGroupBox>(parent, entry.Name, entry.Left, entry.Top, entry.Width, entry.Height);
        static_cast<QGroupBox*>(control)->setTitle(caption);
        break;
      case binx::app::ControlKind::Label:
        control = MakeLabel(parent, entry.Name, entry.Left, entry.Top, caption);
        break;
      case binx::app::ControlKind::CheckBox:
        control = MakeControl<QCheckBox>(parent, entry.Name, entry.Left, entry.Top, entry.Width, entry.Height);
        static_cast<QCheckBox*>(control)->setText(caption);
        break;
      case binx::app::ControlKind::Edit:
        control = MakeControl<QLineEdit>(parent, entry.Name, entry.Left, entry.Top, entry.Width, entry.Height);
        static_cast<QLineEdit*>(control)->setText(ZeroText());
        break;
    }
    if (!entry.EnabledAtStart) control->setEnabled(false);
    if (!entry.ShownAtStart) control->hide();
    if (entry.TabIndex >= 0) tabOrder.emplace_back(entry.TabIndex, control);
  }
  std::sort(tabOrder.begin(), tabOrder.end());
  for (std::size_t i = 1; i < tabOrder.size(); ++i) QWidget::setTabOrder(tabOrder[i - 1].second, tabOrder[i].second);

  const auto named = [this]<typename Control>(Control*& member, const char* name) {
    member = findChild<Control*>(QString::fromLatin1(name));
  };
  named(btnHelp, "btnHelp");
  named(btnRecords, "btnRecords");
  named(grpInput, "grpInput");
  named(lblDT_In, "lblDT_In");
  named(lblBINfilename, "lblBINfilename");
  named(lblDTconsistancy, "lblDTconsistancy");
  named(btnOpen, "btnOpen");
  named(chkDTenabledIn, "chkDTenabledIn");
  named(edtDT_In, "edtDT_In");
  named(grpOutput, "grpOutput");
  named(lblDT_Out, "lblDT_Out");
  named(btnSave, "btnSave");
  named(chkDTenabledOut, "chkDTenabledOut");
  named(edtDT_Out, "edtDT_Out");
}

void TForm1::SetHelpWindow(TfrmHelp* help) { HelpWindow = help; }

template <typename Action>
void TForm1::Guarded(Action&& action) {
  QString message;
  try {
    std::forward<Action>(action)();
    return;
  } catch (const std::exception&) {
    message = binx::ui::FromUtf8(binx::app::WithFullStop(binx::app::CurrentFailure().Message));
  }
  Dialogs.ShowError(this, ApplicationTitle, message);
}

void TForm1::btnOpenClick() {
  std::optional<QString> chosen;
  Guarded([&] { chosen = Dialogs.ChooseOpenPath(this); });
  if (chosen) OpenFile(*chosen);
}

void TForm1::OpenFile(const QString& path) {
  Guarded([&] {
    // Opened into a result of its own: until the open has completed, the window and the file
    // it describes stay exactly as they were.
    binx::app::OpenedFile opened;
    binx::app::SurveyDisplay display;
    try {
      // Back to the normal cursor before any box comes up, on every way out.
      const binx::ui::BusyCursor busy;
      opened = binx::app::OpenBinxFile(binx::ui::ToPath(path));
      display = binx::app::DisplayOf(opened.Survey, DecimalSeparator());
    } catch (const binx::BinxError& error) {
      // A refused version is an outcome to tell, not an error.
      if (error.Kind() != binx::ErrorKind::UnsupportedVersion) throw;
      Dialogs.ShowInformation(this, kInformation, binx::ui::FromUtf8(error.what()));
      return;
    }
    Opened = std::move(opened);
    ShowPath(path);
    ShowSurvey(display);
    btnRecords->setEnabled(true);
    RefreshRecords();
  });
}

void TForm1::ShowPath(const QString& path) {
  SetCaption(lblBINfilename, path);
  // The label grows to the right without wrapping; where it leaves the group, the whole path
  // is still there to read.
  const bool cutOff = lblBINfilename->geometry().right() > grpInput->contentsRect().right();
  lblBINfilename->setToolTip(cutOff ? path : QString());
}

void TForm1::ShowSurvey(const binx::app::SurveyDisplay& display) {
  SetCaption(lblDTconsistancy, binx::ui::FromUtf8(display.Verdict));
  if (display.Consistent) {
    chkDTenabledIn->show();
    chkDTenabledIn->setChecked(display.ShowsDeadTime);
    if (display.ShowsDeadTime) edtDT_In->setText(binx::ui::FromUtf8(display.DeadTimeText));
    edtDT_In->setVisible(display.ShowsDeadTime);
    lblDT_In->setVisible(display.ShowsDeadTime);
  } else {
    // The check box keeps its state, hidden.
    chkDTenabledIn->hide();
    lblDT_In->hide();
    edtDT_In->hide();
  }
  grpOutput->show();
}

void TForm1::btnSaveClick() {
  bool rewriteRan = false;
  Guarded([&] {
    const binx::app::SaveProposal proposal = binx::app::ProposeOutputPath(Opened.Path.string());
    const std::optional<QString> chosen = Dialogs.ChooseSavePath(
        this, binx::ui::FromUtf8(proposal.InitialDirectory), binx::ui::FromUtf8(proposal.FileName));
    if (!chosen) return;
    const binx::Extended requestedNs =
        binx::app::ParseDeadTimeNs(binx::ui::ToUtf8(edtDT_Out->text()), DecimalSeparator());
    // From here on the image changes in place, whether the save ends well or not.
    rewriteRan = true;
    // A FIFO nobody reads would freeze the window for good: it fails at once instead.
    binx::app::RewriteAndSave(Opened, chkDTenabledOut->isChecked(), requestedNs, binx::ui::ToPath(*chosen),
                              binx::app::ReaderWait::FailAtOnce);
    Dialogs.ShowInformation(this, kInformation, binx::ui::FromUtf8(binx::app::SavedMessage(binx::ui::ToUtf8(*chosen))));
  });
  if (rewriteRan) RefreshRecords();
}

void TForm1::btnRecordsClick() {
  Guarded([this] {
    if (RecordsWindow == nullptr) {
      RecordsWindow = new TfrmRecords(this);
      RefreshRecords();
      PassOutputSettings();
    }
    RecordsWindow->ShowInFront();
  });
}

void TForm1::RefreshRecords() {
  if (RecordsWindow != nullptr) RecordsWindow->ShowRecordsOf(btnRecords->isEnabled() ? &Opened : nullptr);
}

void TForm1::PassOutputSettings() {
  if (RecordsWindow != nullptr) RecordsWindow->SetOutputSettings(chkDTenabledOut->isChecked(), edtDT_Out->text());
}

void TForm1::edtDT_OutEdited(const QString& text) {
  QString problem;
  try {
    (void)binx::app::ParseDeadTimeNs(binx::ui::ToUtf8(text), DecimalSeparator());
  } catch (const binx::BinxError& error) {
    problem = binx::ui::FromUtf8(binx::app::WithFullStop(error.what()));
  }
  // The save still reads the text only once the output file is chosen; this only warns early.
  edtDT_Out->setStyleSheet(problem.isEmpty() ? QString() : QStringLiteral("QLineEdit { border: 2px solid #c00000; }"));
  edtDT_Out->setToolTip(problem);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (DroppedFile(event->mimeData())) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  const std::optional<QString> file = DroppedFile(event->mimeData());
  if (!file) return;
  event->acceptProposedAction();
  OpenFile(*file);
}

void TForm1::btnHelpClick() {
  Guarded([this] {
    if (HelpWindow != nullptr) HelpWindow->ShowInFront();
  });
}
