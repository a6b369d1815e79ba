#include "modal_driver.h"
#include "ui_fixtures.h"

#include "ui/main_window.h"
#include "ui/qt_user_dialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

constexpr float kDeadTime247 = 24.7e-9F;

// Checks the open dialog's settings, then chooses name in directory as a user would type it.
ModalDriver::Step ChooseInOpenDialog(const QString& directory, const QString& name) {
  return [directory, name](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    QVERIFY(dialog != nullptr);
    QCOMPARE(dialog->objectName(), QStringLiteral("dlgBIN"));
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
    QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
    QCOMPARE(dialog->nameFilters(), QStringList({"BIN files (*.binx)", "All files (*)"}));
    QCOMPARE(dialog->selectedNameFilter(), QStringLiteral("BIN files (*.binx)"));
    QVERIFY(dialog->isSizeGripEnabled());
    dialog->setDirectory(directory);
    auto* edit = Find<QLineEdit>(dialog, "fileNameEdit");
    QVERIFY(edit != nullptr);
    // The whole path at once: typed key by key, the name races the dialog's reading of the
    // folder, which selects the file confirmed last.
    edit->setText(QDir(directory).filePath(name));
    static_cast<QDialog*>(dialog)->accept();
  };
}

// Checks a message box and closes it with its only button.
ModalDriver::Step ExpectBox(QMessageBox::Icon icon, const QString& caption, const QString& text) {
  return [icon, caption, text](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    QVERIFY(box != nullptr);
    QCOMPARE(box->icon(), icon);
    QCOMPARE(box->windowTitle(), caption);
    QCOMPARE(box->text(), text);
    QCOMPARE(box->buttons().size(), 1);
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    QVERIFY(ok != nullptr);
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QTest::mouseClick(ok, Qt::LeftButton);
  };
}

}  // namespace

class tst_RealDialogs : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void openAndSaveThroughRealDialogs();
  void failedOpenThroughRealBoxes_data();
  void failedOpenThroughRealBoxes();
  void typedNamesAndTheDefaultExtension_data();
  void typedNamesAndTheDefaultExtension();
  void allFilesListsNamesWithoutADot();

 private:
  // Clicks the button and runs steps for the modal widgets that come up, until the click ends.
  void ClickThrough(const char* button, std::vector<ModalDriver::Step> steps);
  template <typename T>
  T* Control(const char* name) const {
    return window_->findChild<T*>(QString::fromLatin1(name));
  }

  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<binx::ui::QtUserDialogs> dialogs_;
  std::unique_ptr<TForm1> window_;
};

void tst_RealDialogs::initTestCase() { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }

void tst_RealDialogs::init() {
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
  dialogs_ = std::make_unique<binx::ui::QtUserDialogs>();
  window_ = std::make_unique<TForm1>(*dialogs_);
  window_->show();
  QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void tst_RealDialogs::cleanup() {
  window_.reset();
  dialogs_.reset();
  dir_.reset();
}

void tst_RealDialogs::ClickThrough(const char* button, std::vector<ModalDriver::Step> steps) {
  ModalDriver driver(std::move(steps));
  QTest::mouseClick(Control<QPushButton>(button), Qt::LeftButton);
  QVERIFY2(driver.Problems().isEmpty(), qPrintable(driver.Problems().join(QStringLiteral("; "))));
  QVERIFY(driver.AllStepsDone());
}

void tst_RealDialogs::openAndSaveThroughRealDialogs() {
  const QByteArray original = fixtures::UniformFile(8, 0, 0.0F);
  const QString input = fixtures::Write(*dir_, QStringLiteral("run1.binx"), original);
  ClickThrough("btnOpen", {ChooseInOpenDialog(dir_->path(), QStringLiteral("run1.binx"))});
  QCOMPARE(Control<QLabel>("lblBINfilename")->text(), input);
  QCOMPARE(QGuiApplication::overrideCursor(), nullptr);

  Control<QCheckBox>("chkDTenabledOut")->setChecked(true);
  Control<QLineEdit>("edtDT_Out")->setText(QStringLiteral("24.7"));
  const QString output = dir_->filePath(QStringLiteral("run1_DTmod.binx"));
  const QString stored = output + QStringLiteral(" with modified dead time correction successfully stored");
  const ModalDriver::Step acceptProposal = [this](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    QVERIFY(dialog != nullptr);
    QCOMPARE(dialog->objectName(), QStringLiteral("dlgSaveBin"));
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
    QCOMPARE(dialog->nameFilters(), QStringList({"bin file (*.binx)", "All files (*)"}));
    QCOMPARE(dialog->selectedNameFilter(), QStringLiteral("bin file (*.binx)"));
    QCOMPARE(dialog->defaultSuffix(), QStringLiteral("binx"));
    QVERIFY(!dialog->testOption(QFileDialog::DontConfirmOverwrite));
    QCOMPARE(dialog->directory().absolutePath(), dir_->path());
    auto* edit = Find<QLineEdit>(dialog, "fileNameEdit");
    QVERIFY(edit != nullptr);
    QCOMPARE(edit->text(), QStringLiteral("run1_DTmod.binx"));
    QTest::keyClick(edit, Qt::Key_Return);
  };
  ClickThrough("btnSave", {acceptProposal, ExpectBox(QMessageBox::Information, "Information", stored)});
  const QByteArray once = fixtures::Rewritten(original, 8, true, 24.7L);
  QCOMPARE(fixtures::Read(output), once);

  // Saving under the same name again asks before replacing the file.
  Control<QLineEdit>("edtDT_Out")->setText(QStringLiteral("150"));
  const ModalDriver::Step confirmOverwrite = [](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    QVERIFY(box != nullptr);
    QVERIFY(box->text().contains(QStringLiteral("run1_DTmod.binx")));
    QAbstractButton* yes = box->button(QMessageBox::Yes);
    QVERIFY(yes != nullptr);
    QTest::mouseClick(yes, Qt::LeftButton);
  };
  ClickThrough("btnSave",
               {acceptProposal, confirmOverwrite, ExpectBox(QMessageBox::Information, "Information", stored)});
  QCOMPARE(fixtures::Read(output), fixtures::Rewritten(once, 8, true, 150.0L));

  // The open dialog comes back where it was confirmed; cancelling it changes nothing.
  const QStringList opened = fixtures::ControlStates(*window_);
  ClickThrough("btnOpen", {[this](QWidget* modal) {
                 auto* dialog = qobject_cast<QFileDialog*>(modal);
                 QVERIFY(dialog != nullptr);
                 QCOMPARE(dialog->directory().absolutePath(), dir_->path());
                 dialog->reject();
               }});
  QCOMPARE(fixtures::ControlStates(*window_), opened);
  QCOMPARE(fixtures::Read(input), original);
}

void tst_RealDialogs::failedOpenThroughRealBoxes_data() {
  QTest::addColumn<QByteArray>("file");
  QTest::addColumn<QMessageBox::Icon>("icon");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QString>("text");

  // The error box's caption comes from this test program's file name.
  QTest::newRow("one-byte file") << QByteArray("\x08", 1) << QMessageBox::Critical << "Tst_realdialogs"
                                 << "Stream read error.";
  QTest::newRow("version 262") << QByteArray("\x06\x01\x00\x00", 4) << QMessageBox::Information << "Information"
                               << "This program only supports version 6, 7 and 8 BINX files";
}

void tst_RealDialogs::failedOpenThroughRealBoxes() {
  QFETCH(QByteArray, file);
  QFETCH(QMessageBox::Icon, icon);
  QFETCH(QString, caption);
  QFETCH(QString, text);

  fixtures::Write(*dir_, QStringLiteral("good.binx"), fixtures::UniformFile(6, 1, kDeadTime247));
  fixtures::Write(*dir_, QStringLiteral("bad.binx"), file);
  ClickThrough("btnOpen", {ChooseInOpenDialog(dir_->path(), QStringLiteral("good.binx"))});
  const QStringList opened = fixtures::ControlStates(*window_);
  ClickThrough("btnOpen", {ChooseInOpenDialog(dir_->path(), QStringLiteral("bad.binx")), ExpectBox(icon, caption, text)});
  QCOMPARE(fixtures::ControlStates(*window_), opened);
  QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void tst_RealDialogs::typedNamesAndTheDefaultExtension_data() {
  QTest::addColumn<QStringList>("files");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("opened");

  QTest::newRow("a name without a dot, as typed") << QStringList{"run"} << "run" << "run";
  QTest::newRow("the default extension where only it exists") << QStringList{"data.bin"} << "data" << "data.bin";
  QTest::newRow("the name as typed wins") << QStringList{"both", "both.bin"} << "both" << "both";
  QTest::newRow("a name with a dot keeps it") << QStringList{"set.2", "set.2.bin"} << "set.2" << "set.2";
}

void tst_RealDialogs::typedNamesAndTheDefaultExtension() {
  QFETCH(QStringList, files);
  QFETCH(QString, typed);
  QFETCH(QString, opened);

  for (const QString& name : files) fixtures::Write(*dir_, name, fixtures::UniformFile(7, 0, 0.0F));
  ClickThrough("btnOpen", {ChooseInOpenDialog(dir_->path(), typed)});
  QCOMPARE(Control<QLabel>("lblBINfilename")->text(), dir_->filePath(opened));
}

void tst_RealDialogs::allFilesListsNamesWithoutADot() {
  fixtures::Write(*dir_, QStringLiteral("run"), fixtures::UniformFile(7, 0, 0.0F));
  ClickThrough("btnOpen", {[this](QWidget* modal) {
                 auto* dialog = qobject_cast<QFileDialog*>(modal);
                 QVERIFY(dialog != nullptr);
                 dialog->setDirectory(dir_->path());
                 dialog->selectNameFilter(QStringLiteral("All files (*)"));
                 auto* list = Find<QListView>(dialog, "listView");
                 QVERIFY(list != nullptr);
                 const auto listed = [list] {
                   QStringList names;
                   const QModelIndex root = list->rootIndex();
                   for (int row = 0; row < list->model()->rowCount(root); ++row) {
                     if (!list->isRowHidden(row)) names << list->model()->index(row, 0, root).data().toString();
                   }
                   return names;
                 };
                 QTRY_COMPARE(listed(), QStringList{QStringLiteral("run")});
                 dialog->reject();
               }});
}

QTEST_MAIN(tst_RealDialogs)
#include "tst_RealDialogs.moc"
