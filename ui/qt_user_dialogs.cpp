#include "qt_user_dialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

namespace binx::ui {

namespace {

// Qt's file dialogs have no read-only check box to hide, are resizable and, when saving,
// ask before replacing a file unless told not to: the defaults serve.
QFileDialog* MakeFileDialog(QWidget* owner, const char* objectName, QFileDialog::AcceptMode mode,
                            const QStringList& filters, const QString& defaultSuffix) {
  auto* dialog = new QFileDialog(owner);
  dialog->setObjectName(QString::fromLatin1(objectName));
  dialog->setAcceptMode(mode);
  dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog->setNameFilters(filters);
  dialog->setDefaultSuffix(defaultSuffix);
  return dialog;
}

std::optional<QString> Run(QFileDialog& dialog) {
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
  if (dlgBIN.isNull()) {
    dlgBIN = MakeFileDialog(owner, "dlgBIN", QFileDialog::AcceptOpen,
                            {QStringLiteral("BIN files (*.binx)"), QStringLiteral("All files (*.*)")},
                            QStringLiteral("bin"));
  }
  return Run(*dlgBIN);
}

std::optional<QString> QtUserDialogs::ChooseSavePath(QWidget* owner, const QString& initialDirectory,
                                                     const QString& fileName) {
  if (dlgSaveBin.isNull()) {
    dlgSaveBin = MakeFileDialog(owner, "dlgSaveBin", QFileDialog::AcceptSave,
                                {QStringLiteral("bin file (*.binx)"), QStringLiteral("All files (*.*)")},
                                QStringLiteral("binx"));
  }
  dlgSaveBin->setDirectory(initialDirectory);
  dlgSaveBin->selectFile(fileName);
  return Run(*dlgSaveBin);
}

void QtUserDialogs::ShowInformation(QWidget* owner, const QString& caption, const QString& text) {
  ShowBox(owner, QMessageBox::Information, caption, text);
}

void QtUserDialogs::ShowError(QWidget* owner, const QString& caption, const QString& text) {
  ShowBox(owner, QMessageBox::Critical, caption, text);
}

}  // namespace binx::ui
