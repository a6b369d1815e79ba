#include "qt_user_dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>

namespace binx::ui {

namespace {

// "All files" matches every name, a name without a dot included.
const QString kAllFiles = QStringLiteral("All files (*)");

// The open dialog's default extension, ".bin", goes on a typed name only when no file has
// the name as typed, so that a file called "run" opens as itself.
class OpenFileDialog final : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;

  // The file confirmed, with the default extension where it was added.
  [[nodiscard]] QString ChosenPath() const {
    if (!WithExtension.isEmpty()) return WithExtension;
    const QStringList chosen = selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
  }

  void accept() override {
    const QStringList typed = selectedFiles();
    if (typed.size() == 1) {
      const QFileInfo asTyped(typed.front());
      const QString withExtension = typed.front() + QStringLiteral(".bin");
      if (!asTyped.exists() && !asTyped.fileName().contains(u'.') && QFileInfo::exists(withExtension)) {
        // Qt's own check would refuse the name as typed; the file with the extension exists.
        WithExtension = withExtension;
        QDialog::accept();
        return;
      }
    }
    QFileDialog::accept();
  }

 private:
  QString WithExtension;
};

// Qt's file dialogs have no read-only check box to hide, are resizable and, when saving,
// ask before replacing a file unless told not to: the defaults serve.
void Configure(QFileDialog& dialog, const char* objectName, QFileDialog::AcceptMode mode, const QStringList& filters) {
  dialog.setObjectName(QString::fromLatin1(objectName));
  dialog.setAcceptMode(mode);
  dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setNameFilters(filters);
}

std::optional<QString> RunSave(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  return chosen.first();
}

void ShowBox(QWidget* owner, QMessageBox::Icon icon, const QString& caption, const QString& text) {
  QMessageBox box(icon, caption, text, QMessageBox::Ok, owner);
  // A path or a typed dead time may hold '<': it is shown as typed, never as markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace

std::optional<QString> QtUserDialogs::ChooseOpenPath(QWidget* owner) {
  OpenFileDialog dialog(owner);
  Configure(dialog, "dlgBIN", QFileDialog::AcceptOpen, {QStringLiteral("BIN files (*.binx)"), kAllFiles});
  if (!LastOpenedPath.isEmpty()) {
    const QFileInfo last(LastOpenedPath);
    dialog.setDirectory(last.absolutePath());
    dialog.selectFile(last.fileName());
  }
  if (dialog.exec() != QDialog::Accepted || dialog.ChosenPath().isEmpty()) return std::nullopt;
  LastOpenedPath = dialog.ChosenPath();
  return LastOpenedPath;
}

std::optional<QString> QtUserDialogs::ChooseSavePath(QWidget* owner, const QString& initialDirectory,
                                                     const QString& fileName) {
  QFileDialog dialog(owner);
  Configure(dialog, "dlgSaveBin", QFileDialog::AcceptSave, {QStringLiteral("bin file (*.binx)"), kAllFiles});
  dialog.setDefaultSuffix(QStringLiteral("binx"));
  dialog.setDirectory(initialDirectory);
  dialog.selectFile(fileName);
  return RunSave(dialog);
}

void QtUserDialogs::ShowInformation(QWidget* owner, const QString& caption, const QString& text) {
  ShowBox(owner, QMessageBox::Information, caption, text);
}

void QtUserDialogs::ShowError(QWidget* owner, const QString& caption, const QString& text) {
  ShowBox(owner, QMessageBox::Critical, caption, text);
}

}  // namespace binx::ui
