#include "main_window.h"

#include "busy_cursor.h"
#include "help_window.h"
#include "readable_palette.h"
#include "records_window.h"
#include "text_conversion.h"
#include "user_dialogs.h"
#include "window_font.h"

#include "app/error_text.h"
#include "app/failure.h"
#include "app/main_window_controls.h"

#include <QAccessible>
#include <QAccessibleWidget>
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
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <tuple>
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

// A window of its own is a frame to assistive technology; Qt reports a plain widget as a
// client area whether it is a window or not.
QAccessibleInterface* AccessibleAsFrame(const QString& className, QObject* object) {
  if (className != QLatin1String("TForm1") || !object->isWidgetType()) return nullptr;
  return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
}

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

// The one setting of the user's locale that serves both for showing and for reading numbers.
std::string DecimalSeparator() { return binx::ui::ToUtf8(QLocale::system().decimalPoint()); }

std::string TitleOfThisProgram() {
  return binx::app::ApplicationTitle(binx::ui::ToUtf8(QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
}

// The file a drop opens, as the model takes drops: each item a local file, or empty.
std::optional<std::string> DroppedFile(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls()) return std::nullopt;
  std::vector<std::string> files;
  for (const QUrl& url : data->urls()) files.push_back(url.isLocalFile() ? binx::ui::ToUtf8(url.toLocalFile()) : "");
  return binx::app::MainWindowModel::DroppedFile(files);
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

TForm1::TForm1(binx::ui::UserDialogs& dialogs, QWidget* parent)
    : QWidget(parent),
      Dialogs(dialogs),
      ApplicationTitle(binx::ui::FromUtf8(TitleOfThisProgram())),
      ModelSide(dialogs, *this, [this] { ShowModel(); }),
      Model(ModelSide, TitleOfThisProgram(), DecimalSeparator()) {
  InitialiseResourcesOnce();
  static const bool frameFactory = (QAccessible::installFactory(AccessibleAsFrame), true);
  (void)frameFactory;
  const binx::app::WindowEntry& window = binx::app::MainWindow();
  setObjectName(QString::fromLatin1(window.Name));
  setWindowTitle(QString::fromLatin1(window.Caption));
  setWindowIcon(QIcon(QStringLiteral(":/binx-deadtime.svg")));
  setFont(binx::ui::WindowFont());
  resize(window.ClientWidth, window.ClientHeight);

  binx::ui::UseReadableDisabledText(*this);
  setAcceptDrops(true);

  BuildControls();
  ShowModel();
  // Given before the window is shown, the focus goes to btnHelp when the window becomes active.
  btnHelp->setFocus();

  connect(btnHelp, &QPushButton::clicked, this, &TForm1::btnHelpClick);
  connect(btnOpen, &QPushButton::clicked, this, &TForm1::btnOpenClick);
  connect(btnSave, &QPushButton::clicked, this, &TForm1::btnSaveClick);
  connect(btnRecords, &QPushButton::clicked, this, &TForm1::btnRecordsClick);
  connect(edtDT_Out, &QLineEdit::textChanged, this,
          [this](const QString& text) { Model.SetOutputText(binx::ui::ToUtf8(text)); });
  connect(chkDTenabledOut, &QCheckBox::toggled, this, [this](bool checked) { Model.SetOutputChecked(checked); });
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
        break;
      case binx::app::ControlKind::Memo:
        // The main window has none; the help window builds its own.
        continue;
    }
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
  // Two edits beside the same caption: a screen reader tells them apart by their group.
  for (const auto& [edit, label, group] : {std::tuple{edtDT_In, lblDT_In, grpInput}, {edtDT_Out, lblDT_Out, grpOutput}}) {
    label->setBuddy(edit);
    edit->setAccessibleName(QStringLiteral("%1, %2").arg(label->text(), group->title()));
  }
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

void TForm1::btnOpenClick() { Model.ClickOpen(); }

void TForm1::OpenFile(const QString& path) { Model.OpenFile(binx::ui::ToUtf8(path)); }

void TForm1::btnSaveClick() { Model.ClickSave(); }

void TForm1::ShowModel() {
  for (const binx::app::ControlEntry& entry : binx::app::MainWindowControls()) {
    auto* control = findChild<QWidget*>(QString::fromLatin1(entry.Name));
    if (control == nullptr) continue;
    const binx::app::ControlState& state = Model.Control(entry.Name);
    const QString text = binx::ui::FromUtf8(state.Text);
    if (auto* label = qobject_cast<QLabel*>(control)) {
      // Labels grow to the right with their caption: nothing wraps or is cut off.
      if (label->text() != text) {
        label->setText(text);
        label->adjustSize();
      }
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
      // Left alone while it holds what was typed, so that the caret stays where it is.
      if (edit->text() != text) edit->setText(text);
    } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
      check->setChecked(state.Checked);
    }
    if (control->isEnabled() != state.Enabled) control->setEnabled(state.Enabled);
    if (control->isHidden() == state.Shown) control->setVisible(state.Shown);
  }
  const std::string& problem = Model.Control("edtDT_Out").Problem;
  edtDT_Out->setStyleSheet(problem.empty() ? QString() : QStringLiteral("QLineEdit { border: 2px solid #c00000; }"));
  edtDT_Out->setToolTip(binx::ui::FromUtf8(problem));
  ShowPathToolTip();
  if (Model.FileRevision() != RecordsRevision) RefreshRecords();
}

void TForm1::ShowPathToolTip() {
  // The label grows to the right without wrapping; where it leaves the group, the whole path
  // is still there to read.
  const bool cutOff = lblBINfilename->geometry().right() > grpInput->contentsRect().right();
  lblBINfilename->setToolTip(cutOff ? lblBINfilename->text() : QString());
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
  RecordsRevision = Model.FileRevision();
  if (RecordsWindow != nullptr) RecordsWindow->Follow(Model);
}

void TForm1::PassOutputSettings() {
  if (RecordsWindow != nullptr) RecordsWindow->SetOutput(Model.Output());
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (DroppedFile(event->mimeData())) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  const std::optional<std::string> file = DroppedFile(event->mimeData());
  if (!file) return;
  event->acceptProposedAction();
  // Opened once the drop has returned to its source, which would otherwise wait on every box
  // of the open.
  QTimer::singleShot(0, this, [this, path = *file] { Model.OpenFile(path); });
}

void TForm1::btnHelpClick() {
  Guarded([this] {
    if (HelpWindow != nullptr) HelpWindow->ShowInFront();
  });
}
