#include "scripted_dialogs.h"
#include "ui_fixtures.h"

#include "tests/support/record_builder.h"
#include "ui/busy_cursor.h"
#include "ui/main_window.h"
#include "ui/records_window.h"
#include "ui/window_font.h"

#include <QAccessible>
#include <QCheckBox>
#include <QFileInfo>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <memory>
#include <stdexcept>

namespace {

// The caption of every error box: this test program's file name, as the title rule gives it.
const QString kTitle = QStringLiteral("Tst_mainwindow");
const QString kInformation = QStringLiteral("Information");
const QString kConsistent = QStringLiteral("Dead time correction consistent throughout the BIN file");
const QString kNotConsistent = QStringLiteral("Dead time correction is not consistent throughout the BIN file");
const QString kSavedSuffix = QStringLiteral(" with modified dead time correction successfully stored");

// The float nearest to 24.7 ns, as a detector's dead time is stored.
constexpr float kDeadTime247 = 24.7e-9F;

}  // namespace

class tst_MainWindow : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void windowAtStart();
  void controlsAtStart_data();
  void controlsAtStart();
  void tabOrderAndFocus();

  void openShowsSurvey_data();
  void openShowsSurvey();
  void openCancelledChangesNothing();
  void laterOpenReplacesEarlier();
  void failedOpenKeepsWindowAndFile_data();
  void failedOpenKeepsWindowAndFile();

  void saveProposalAndCancel_data();
  void saveProposalAndCancel();
  void saveWritesRewrittenCopy_data();
  void saveWritesRewrittenCopy();
  void secondSaveStartsFromRewrittenImage();
  void saveOverInputFile();
  void failedSave_data();
  void failedSave();

  void busyCursorRestoredOnEveryWayOut();

  void greyedTextIsReadable();
  void pathIsPlainTextWithTheWholePathAtHand();
  void returnAndEnterPressTheFocusedButton_data();
  void returnAndEnterPressTheFocusedButton();
  void outputDeadTimeIsCheckedWhileTyping();
  void droppedFileOpens();
  void dropOfSeveralFilesOrANonFileIsRefused_data();
  void dropOfSeveralFilesOrANonFileIsRefused();
  void recordsViewFollowsTheFileTheWindowDescribes();
  void accessibleNamesAndRoles();

 private:
  QString Path(const QString& name) const { return dir_->filePath(name); }
  template <typename T>
  T* Control(const char* name) const {
    return window_->findChild<T*>(QString::fromLatin1(name));
  }
  void Click(const char* name) { QTest::mouseClick(Control<QPushButton>(name), Qt::LeftButton); }
  // Opens path through btnOpen and expects no box to come up.
  void OpenQuietly(const QString& path);
  void SetOutput(bool apply, const QString& deadTimeText);
  // Saves to path through btnSave with the output settings as they stand.
  void SaveTo(const QString& path);
  void Save(const QString& path, bool apply, const QString& deadTimeText) {
    SetOutput(apply, deadTimeText);
    SaveTo(path);
  }

  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<ScriptedDialogs> dialogs_;
  std::unique_ptr<TForm1> window_;
};

void tst_MainWindow::initTestCase() {
  QVERIFY2(binx::ui::EnsureTahoma(QString::fromLatin1(binx::ui::kBundledTahoma)),
           "no Tahoma: install fonts-wine");
}

void tst_MainWindow::init() {
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
  dialogs_ = std::make_unique<ScriptedDialogs>();
  window_ = std::make_unique<TForm1>(*dialogs_);
  window_->show();
  QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void tst_MainWindow::cleanup() {
  QCOMPARE(dialogs_->Unanswered, 0);
  QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
  window_.reset();
  dialogs_.reset();
  dir_.reset();
}

void tst_MainWindow::OpenQuietly(const QString& path) {
  dialogs_->OpenAnswers.push_back(path);
  const std::size_t boxes = dialogs_->Boxes.size();
  Click("btnOpen");
  QCOMPARE(dialogs_->Boxes.size(), boxes);
  QCOMPARE(Control<QLabel>("lblBINfilename")->text(), path);
}

void tst_MainWindow::SetOutput(bool apply, const QString& deadTimeText) {
  Control<QCheckBox>("chkDTenabledOut")->setChecked(apply);
  Control<QLineEdit>("edtDT_Out")->setText(deadTimeText);
}

void tst_MainWindow::SaveTo(const QString& path) {
  dialogs_->SaveAnswers.push_back(path);
  QVERIFY(Control<QPushButton>("btnSave")->isVisible());
  Click("btnSave");
}

void tst_MainWindow::windowAtStart() {
  QCOMPARE(window_->objectName(), QStringLiteral("Form1"));
  QCOMPARE(window_->windowTitle(), QStringLiteral("Program for changing dead time correction (V.1.2)"));
  QCOMPARE(window_->size(), QSize(704, 351));
  QVERIFY(window_->minimumSize() != window_->maximumSize());
  QCOMPARE(window_->font().family(), QStringLiteral("Tahoma"));
  QCOMPARE(window_->font().pointSize(), 8);
  QVERIFY(!window_->windowIcon().isNull());
  QVERIFY2(!window_->windowIcon().pixmap(32).isNull(), "the SVG icon did not render: is libqt6svg6 installed?");

  // A window made larger keeps every control where it was.
  const QStringList before = fixtures::ControlStates(*window_);
  window_->resize(900, 500);
  QCOMPARE(fixtures::ControlStates(*window_), before);
}

void tst_MainWindow::controlsAtStart_data() {
  QTest::addColumn<QString>("parent");
  QTest::addColumn<QRect>("geometry");  // an empty size: a label sized to its text
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("shown");
  QTest::addColumn<bool>("enabled");

  const auto row = [](const char* name, const char* parent, QRect geometry, const char* text, bool shown,
                      bool enabled) {
    QTest::newRow(name) << QString::fromLatin1(parent) << geometry << QString::fromLatin1(text) << shown << enabled;
  };
  row("btnHelp", "Form1", {608, 16, 75, 25}, "Help", true, true);
  row("btnRecords", "Form1", {608, 48, 75, 25}, "Records", true, false);
  row("grpInput", "Form1", {16, 8, 569, 169}, "Input", true, true);
  row("lblDT_In", "grpInput", {251, 117, 0, 0}, "Dead time (ns)", false, true);
  row("lblBINfilename", "grpInput", {166, 38, 0, 0}, "", true, true);
  row("lblDTconsistancy", "grpInput", {28, 80, 0, 0}, "", true, true);
  row("btnOpen", "grpInput", {28, 33, 113, 25}, "Open BIN file", true, true);
  row("chkDTenabledIn", "grpInput", {28, 116, 185, 17}, "Dead time correction enabled", false, false);
  // Zero in the locale's own writing, which this suite's locale writes with a full stop.
  row("edtDT_In", "grpInput", {350, 114, 57, 21}, "0.0", false, false);
  row("grpOutput", "Form1", {16, 208, 569, 121}, "Output", false, true);
  row("lblDT_Out", "grpOutput", {251, 29, 0, 0}, "Dead time (ns)", true, true);
  row("btnSave", "grpOutput", {428, 77, 113, 25}, "Correct and save", true, true);
  row("chkDTenabledOut", "grpOutput", {28, 28, 185, 17}, "Dead time correction enabled", true, true);
  row("edtDT_Out", "grpOutput", {350, 26, 57, 21}, "0.0", true, true);
}

void tst_MainWindow::controlsAtStart() {
  QFETCH(QString, parent);
  QFETCH(QRect, geometry);
  QFETCH(QString, text);
  QFETCH(bool, shown);
  QFETCH(bool, enabled);

  auto* control = window_->findChild<QWidget*>(QString::fromLatin1(QTest::currentDataTag()));
  QVERIFY(control != nullptr);
  QCOMPARE(control->parentWidget()->objectName(), parent);
  QCOMPARE(control->pos(), geometry.topLeft());
  QCOMPARE(!control->isHidden(), shown);
  QCOMPARE(control->isEnabled(), enabled);
  QCOMPARE(control->font().family(), QStringLiteral("Tahoma"));
  QCOMPARE(QFontInfo(control->font()).family(), QStringLiteral("Tahoma"));
  QCOMPARE(control->font().pointSize(), 8);

  if (auto* label = qobject_cast<QLabel*>(control)) {
    QCOMPARE(label->text(), text);
    QVERIFY(!label->wordWrap());
    QCOMPARE(label->focusPolicy(), Qt::NoFocus);
    QCOMPARE(label->size(), label->sizeHint());
  } else {
    QCOMPARE(control->size(), geometry.size());
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
      QCOMPARE(button->text(), text);
      QVERIFY(!button->isChecked());
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
      QCOMPARE(edit->text(), text);
    } else {
      QCOMPARE(qobject_cast<QGroupBox*>(control)->title(), text);
    }
  }
  // The group's controls are seen only with the group.
  if (parent == QStringLiteral("grpOutput")) QVERIFY(!control->isVisible());
}

void tst_MainWindow::tabOrderAndFocus() {
  window_->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(window_.get()));
  QCOMPARE(QApplication::focusWidget(), Control<QWidget>("btnHelp"));

  OpenQuietly(fixtures::Write(*dir_, QStringLiteral("corrected.binx"), fixtures::UniformFile(8, 1, kDeadTime247)));
  // The whole chain, greyed controls included.
  QStringList chain;
  QWidget* w = Control<QWidget>("btnHelp");
  do {
    if (w->focusPolicy() & Qt::TabFocus) chain << w->objectName();
    w = w->nextInFocusChain();
  } while (w != Control<QWidget>("btnHelp"));
  QCOMPARE(chain, QStringList({"btnHelp", "btnRecords", "btnOpen", "chkDTenabledIn", "edtDT_In", "btnSave",
                               "chkDTenabledOut", "edtDT_Out"}));

  // The click left the focus on btnOpen; the greyed input controls are passed over.
  QCOMPARE(QApplication::focusWidget(), Control<QWidget>("btnOpen"));
  QStringList visited;
  for (int i = 0; i < 5; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    visited << QApplication::focusWidget()->objectName();
  }
  QCOMPARE(visited, QStringList({"btnSave", "chkDTenabledOut", "edtDT_Out", "btnHelp", "btnRecords"}));
}

void tst_MainWindow::openShowsSurvey_data() {
  QTest::addColumn<int>("version");
  QTest::addColumn<QByteArray>("file");
  QTest::addColumn<QString>("verdict");
  QTest::addColumn<bool>("checkShown");
  QTest::addColumn<bool>("checked");
  QTest::addColumn<QString>("deadTime");  // empty: lblDT_In and edtDT_In hidden, the edit untouched

  using fixtures::OslRecord;
  for (const int v : {6, 7, 8}) {
    const auto tag = [v](const char* what) { return QByteArray(what) + " v" + QByteArray::number(v); };
    QTest::newRow(tag("corrected 24.7 ns")) << v << fixtures::UniformFile(v, 1, kDeadTime247) << kConsistent << true
                                            << true << QStringLiteral(" 24.7");
    QTest::newRow(tag("corrected 150 ns")) << v << fixtures::UniformFile(v, 1, 1.5e-7F) << kConsistent << true << true
                                           << QStringLiteral("150.0");
    QTest::newRow(tag("corrected 0 ns")) << v << fixtures::UniformFile(v, 1, 0.0F) << kConsistent << true << true
                                         << QStringLiteral("  0.0");
    QTest::newRow(tag("DTenabled 0")) << v << fixtures::UniformFile(v, 0, kDeadTime247) << kConsistent << true
                                      << false << QString();
    QTest::newRow(tag("DTenabled 2")) << v << fixtures::UniformFile(v, 2, kDeadTime247) << kConsistent << true
                                      << false << QString();
    QTest::newRow(tag("mixed flags"))
        << v << fixtures::File(v, {OslRecord(0, 0.0F), OslRecord(0, 0.0F), OslRecord(1, kDeadTime247)})
        << kNotConsistent << false << false << QString();
    QTest::newRow(tag("mixed dead times"))
        << v << fixtures::File(v, {OslRecord(1, kDeadTime247), OslRecord(1, 2.5e-8F)}) << kNotConsistent << false
        << false << QString();
  }
}

void tst_MainWindow::openShowsSurvey() {
  QFETCH(QByteArray, file);
  QFETCH(QString, verdict);
  QFETCH(bool, checkShown);
  QFETCH(bool, checked);
  QFETCH(QString, deadTime);

  const QString path = fixtures::Write(*dir_, QStringLiteral("run1.binx"), file);
  OpenQuietly(path);

  auto* fileName = Control<QLabel>("lblBINfilename");
  auto* consistency = Control<QLabel>("lblDTconsistancy");
  QCOMPARE(consistency->text(), verdict);
  for (QLabel* label : {fileName, consistency}) {
    QVERIFY(label->isVisible());
    QCOMPARE(label->size(), label->sizeHint());
    QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(label->text()));
  }
  QCOMPARE(fileName->pos(), QPoint(166, 38));
  QCOMPARE(consistency->pos(), QPoint(28, 80));
  QCOMPARE(Control<QCheckBox>("chkDTenabledIn")->isVisible(), checkShown);
  QCOMPARE(Control<QCheckBox>("chkDTenabledIn")->isChecked(), checked);
  QCOMPARE(Control<QCheckBox>("chkDTenabledIn")->isEnabled(), false);
  QCOMPARE(Control<QLabel>("lblDT_In")->isVisible(), !deadTime.isEmpty());
  QCOMPARE(Control<QLineEdit>("edtDT_In")->isVisible(), !deadTime.isEmpty());
  QCOMPARE(Control<QLineEdit>("edtDT_In")->text(), deadTime.isEmpty() ? QStringLiteral("0.0") : deadTime);
  QVERIFY(Control<QGroupBox>("grpOutput")->isVisible());
  QVERIFY(Control<QPushButton>("btnSave")->isVisible());
  // What the user set for the output is never touched by an open.
  QCOMPARE(Control<QLineEdit>("edtDT_Out")->text(), QStringLiteral("0.0"));
  QVERIFY(!Control<QCheckBox>("chkDTenabledOut")->isChecked());
}

void tst_MainWindow::openCancelledChangesNothing() {
  const QStringList atStart = fixtures::ControlStates(*window_);
  dialogs_->OpenAnswers.push_back(std::nullopt);
  Click("btnOpen");
  QCOMPARE(dialogs_->OpenQuestions, 1);
  QVERIFY(dialogs_->Boxes.empty());
  QCOMPARE(fixtures::ControlStates(*window_), atStart);

  const QByteArray original = fixtures::UniformFile(7, 1, kDeadTime247);
  const QString path = fixtures::Write(*dir_, QStringLiteral("a.binx"), original);
  OpenQuietly(path);
  const QStringList opened = fixtures::ControlStates(*window_);
  dialogs_->OpenAnswers.push_back(std::nullopt);
  Click("btnOpen");
  QVERIFY(dialogs_->Boxes.empty());
  QCOMPARE(fixtures::ControlStates(*window_), opened);

  Save(Path(QStringLiteral("out.binx")), false, QStringLiteral("0.0"));
  QCOMPARE(fixtures::Read(Path(QStringLiteral("out.binx"))), fixtures::Rewritten(original, 7, false, 0.0L));
}

void tst_MainWindow::laterOpenReplacesEarlier() {
  const QString first = fixtures::Write(*dir_, QStringLiteral("first.binx"), fixtures::UniformFile(6, 1, kDeadTime247));
  const QByteArray secondBytes =
      fixtures::File(8, {fixtures::OslRecord(1, kDeadTime247), fixtures::OslRecord(0, 0.0F)});
  const QString second = fixtures::Write(*dir_, QStringLiteral("second.binx"), secondBytes);
  OpenQuietly(first);
  QVERIFY(Control<QCheckBox>("chkDTenabledIn")->isChecked());
  OpenQuietly(second);
  QCOMPARE(Control<QLabel>("lblDTconsistancy")->text(), kNotConsistent);
  // Hidden, the check box keeps what the earlier file showed.
  QVERIFY(Control<QCheckBox>("chkDTenabledIn")->isHidden());
  QVERIFY(Control<QCheckBox>("chkDTenabledIn")->isChecked());

  Save(Path(QStringLiteral("out.binx")), true, QStringLiteral("24.7"));
  QCOMPARE(dialogs_->SaveQuestions.back().FileName, Path(QStringLiteral("second_DTmod.binx")));
  QCOMPARE(fixtures::Read(Path(QStringLiteral("out.binx"))), fixtures::Rewritten(secondBytes, 8, true, 24.7L));
}

void tst_MainWindow::failedOpenKeepsWindowAndFile_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QByteArray>("file");  // nothing written when null
  QTest::addColumn<bool>("isError");
  QTest::addColumn<QString>("message");  // %1 stands for the absolute path

  const QByteArray good = fixtures::UniformFile(8, 1, kDeadTime247);
  const int header8 = binx::testing::HeaderSizeOf(8);
  binx::testing::RecordFields badCount = fixtures::OslRecord(1, kDeadTime247);
  badCount.PointCount = -1;
  const float quietNaN = binx::testing::FloatFromBits(0x7FC00000U);
  const float signallingNaN = binx::testing::FloatFromBits(0x7F800001U);

  QTest::newRow("one-byte file") << "short.binx" << QByteArray("\x08", 1) << true << "Stream read error.";
  QTest::newRow("version 262") << "v262.binx" << QByteArray("\x06\x01\x00\x00", 4) << false
                               << "This program only supports version 6, 7 and 8 BINX files";
  QTest::newRow("version 5") << "v5.binx" << fixtures::File(8, {fixtures::OslRecord(1, kDeadTime247)}).replace(0, 1, "\x05")
                             << false << "This program only supports version 6, 7 and 8 BINX files";
  QTest::newRow("missing file") << "missing.binx" << QByteArray() << true
                                << "Cannot open file \"%1\". No such file or directory.";
  QTest::newRow("directory") << "folder.binx" << QByteArray() << true << "Cannot open file \"%1\". Is a directory.";
  // The second record's header ends half way.
  QTest::newRow("header cut short") << "cut.binx" << good.left(header8 + 400 + header8 / 2) << true
                                    << "Stream read error.";
  QTest::newRow("point count out of range") << "count.binx" << fixtures::File(8, {badCount}) << true
                                            << "Range check error.";
  QTest::newRow("NaN dead time compared")
      << "nan.binx" << fixtures::File(8, {fixtures::OslRecord(1, kDeadTime247), fixtures::OslRecord(1, quietNaN)})
      << true << "Invalid floating point operation.";
  QTest::newRow("signalling NaN shown") << "snan.binx" << fixtures::File(8, {fixtures::OslRecord(1, signallingNaN)})
                                        << true << "Invalid floating point operation.";
}

void tst_MainWindow::failedOpenKeepsWindowAndFile() {
  QFETCH(QString, name);
  QFETCH(QByteArray, file);
  QFETCH(bool, isError);
  QFETCH(QString, message);

  const QString path = Path(name);
  if (!file.isNull()) fixtures::Write(*dir_, name, file);
  if (name == QStringLiteral("folder.binx")) QVERIFY(QDir().mkpath(path));
  const QString expectedText = message.contains(QStringLiteral("%1")) ? message.arg(path) : message;
  const auto expectBox = [&] {
    QCOMPARE(dialogs_->Boxes.size(), std::size_t{1});
    const ScriptedDialogs::Shown& box = dialogs_->Boxes.front();
    QCOMPARE(box.Kind, isError ? ScriptedDialogs::Box::Error : ScriptedDialogs::Box::Information);
    QCOMPARE(box.Caption, isError ? kTitle : kInformation);
    QCOMPARE(box.Text, expectedText);
    QVERIFY(!box.BusyCursorUp);
    dialogs_->Boxes.clear();
  };

  // Before any file: still no file, and so no save offered.
  const QStringList atStart = fixtures::ControlStates(*window_);
  dialogs_->OpenAnswers.push_back(path);
  Click("btnOpen");
  expectBox();
  QCOMPARE(fixtures::ControlStates(*window_), atStart);
  QVERIFY(!Control<QGroupBox>("grpOutput")->isVisible());

  // After a good file: the window and the file it describes are those of the good file.
  const QByteArray goodBytes = fixtures::UniformFile(7, 1, kDeadTime247);
  const QString good = fixtures::Write(*dir_, QStringLiteral("good.binx"), goodBytes);
  OpenQuietly(good);
  const QStringList opened = fixtures::ControlStates(*window_);
  dialogs_->OpenAnswers.push_back(path);
  Click("btnOpen");
  expectBox();
  QCOMPARE(fixtures::ControlStates(*window_), opened);
  QCOMPARE(QGuiApplication::overrideCursor(), nullptr);

  Save(Path(QStringLiteral("out.binx")), true, QStringLiteral("150"));
  QCOMPARE(dialogs_->SaveQuestions.back().FileName, Path(QStringLiteral("good_DTmod.binx")));
  QCOMPARE(fixtures::Read(Path(QStringLiteral("out.binx"))), fixtures::Rewritten(goodBytes, 7, true, 150.0L));
}

void tst_MainWindow::saveProposalAndCancel_data() {
  QTest::addColumn<QString>("opened");
  QTest::addColumn<QString>("directory");
  QTest::addColumn<QString>("proposed");

  QTest::newRow("extension") << "run1.binx" << "" << "run1_DTmod.binx";
  QTest::newRow("two dots") << "run.old.binx" << "" << "run.old_DTmod.binx";
  QTest::newRow("dot only in the folder") << "set.2/run" << "set.2/" << "set.2/run_DTmod.binx";
}

void tst_MainWindow::saveProposalAndCancel() {
  QFETCH(QString, opened);
  QFETCH(QString, directory);
  QFETCH(QString, proposed);

  const QByteArray original = fixtures::UniformFile(6, 0, 0.0F);
  OpenQuietly(fixtures::Write(*dir_, opened, original));
  // Cancelled before the dead time is read: even an invalid one goes unremarked.
  SetOutput(true, QStringLiteral("abc"));
  const QStringList before = fixtures::ControlStates(*window_);
  const QStringList filesBefore = QDir(dir_->path()).entryList(QDir::AllEntries | QDir::Hidden);

  dialogs_->SaveAnswers.push_back(std::nullopt);
  Click("btnSave");
  QCOMPARE(dialogs_->SaveQuestions.size(), std::size_t{1});
  QCOMPARE(dialogs_->SaveQuestions[0].InitialDirectory, dir_->path() + QLatin1Char('/') + directory);
  QCOMPARE(dialogs_->SaveQuestions[0].FileName, Path(proposed));
  QVERIFY(dialogs_->Boxes.empty());
  QCOMPARE(QDir(dir_->path()).entryList(QDir::AllEntries | QDir::Hidden), filesBefore);
  QCOMPARE(fixtures::ControlStates(*window_), before);

  // The cancelled save left the image as it was loaded.
  Save(Path(proposed), true, QStringLiteral("24.7"));
  QCOMPARE(fixtures::Read(Path(proposed)), fixtures::Rewritten(original, 6, true, 24.7L));
}

void tst_MainWindow::saveWritesRewrittenCopy_data() {
  QTest::addColumn<int>("version");
  QTest::addColumn<QByteArray>("file");
  QTest::addColumn<bool>("apply");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<double>("requested");

  for (const int v : {6, 7, 8}) {
    const auto tag = [v](const char* what) { return QByteArray(what) + " v" + QByteArray::number(v); };
    QTest::newRow(tag("correct an uncorrected file"))
        << v << fixtures::UniformFile(v, 0, 0.0F) << true << QStringLiteral(" 24.7 ") << 24.7;
    QTest::newRow(tag("uncorrect a corrected file"))
        << v << fixtures::UniformFile(v, 1, kDeadTime247) << false << QStringLiteral("0.0") << 0.0;
    QTest::newRow(tag("mixed file to 150 ns"))
        << v << fixtures::File(v, {fixtures::OslRecord(0, 0.0F), fixtures::OslRecord(1, kDeadTime247)}) << true
        << QStringLiteral("1.5E2") << 150.0;
  }
}

void tst_MainWindow::saveWritesRewrittenCopy() {
  QFETCH(int, version);
  QFETCH(QByteArray, file);
  QFETCH(bool, apply);
  QFETCH(QString, typed);
  QFETCH(double, requested);

  const QString input = fixtures::Write(*dir_, QStringLiteral("in.binx"), file);
  OpenQuietly(input);
  SetOutput(apply, typed);
  const QStringList opened = fixtures::ControlStates(*window_);
  const QString output = Path(QStringLiteral("out.binx"));
  SaveTo(output);

  QCOMPARE(dialogs_->Boxes.size(), std::size_t{1});
  QCOMPARE(dialogs_->Boxes[0].Kind, ScriptedDialogs::Box::Information);
  QCOMPARE(dialogs_->Boxes[0].Caption, kInformation);
  QCOMPARE(dialogs_->Boxes[0].Text, output + kSavedSuffix);
  const QByteArray written = fixtures::Read(output);
  QCOMPARE(written.size(), file.size());
  QVERIFY(written != file);
  QCOMPARE(written, fixtures::Rewritten(file, version, apply, static_cast<long double>(requested)));
  QCOMPARE(fixtures::Read(input), file);
  // The input side still tells what the file was when it was opened; the output side keeps
  // what the user set.
  QCOMPARE(fixtures::ControlStates(*window_), opened);
}

void tst_MainWindow::secondSaveStartsFromRewrittenImage() {
  const QByteArray original = fixtures::UniformFile(8, 1, kDeadTime247);
  const QString input = fixtures::Write(*dir_, QStringLiteral("in.binx"), original);
  OpenQuietly(input);
  Save(Path(QStringLiteral("first.binx")), true, QStringLiteral("150"));
  // What is on disk now must not matter: the second save works on the image in memory.
  fixtures::Write(*dir_, QStringLiteral("in.binx"), fixtures::UniformFile(8, 0, 0.0F).left(300));
  Save(Path(QStringLiteral("second.binx")), true, QStringLiteral("60"));
  QCOMPARE(dialogs_->Boxes.size(), std::size_t{2});
  QCOMPARE(dialogs_->Boxes[1].Kind, ScriptedDialogs::Box::Information);

  const QByteArray once = fixtures::Rewritten(original, 8, true, 150.0L);
  QCOMPARE(fixtures::Read(Path(QStringLiteral("first.binx"))), once);
  QCOMPARE(fixtures::Read(Path(QStringLiteral("second.binx"))), fixtures::Rewritten(once, 8, true, 60.0L));
}

void tst_MainWindow::saveOverInputFile() {
  const QByteArray original = fixtures::UniformFile(7, 0, 0.0F);
  const QString input = fixtures::Write(*dir_, QStringLiteral("in.binx"), original);
  OpenQuietly(input);
  Save(input, true, QStringLiteral("24.7"));
  QCOMPARE(dialogs_->Boxes.size(), std::size_t{1});
  QCOMPARE(dialogs_->Boxes[0].Text, input + kSavedSuffix);
  QCOMPARE(fixtures::Read(input), fixtures::Rewritten(original, 7, true, 24.7L));
}

void tst_MainWindow::failedSave_data() {
  QTest::addColumn<bool>("apply");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("output");
  QTest::addColumn<QString>("message");  // %1 stands for the absolute output path

  QTest::newRow("word") << true << "abc" << "out.binx" << "'abc' is not a valid floating point value.";
  QTest::newRow("empty") << false << "" << "out.binx" << "'' is not a valid floating point value.";
  QTest::newRow("with unit") << true << "24.7 ns" << "out.binx" << "'24.7 ns' is not a valid floating point value.";
  QTest::newRow("dead time overflows") << true << "1e48" << "out.binx" << "Floating point overflow.";
  QTest::newRow("missing folder") << true << "24.7" << "no/such/out.binx"
                                  << "Cannot create file \"%1\". No such file or directory.";
}

void tst_MainWindow::failedSave() {
  QFETCH(bool, apply);
  QFETCH(QString, typed);
  QFETCH(QString, output);
  QFETCH(QString, message);

  OpenQuietly(fixtures::Write(*dir_, QStringLiteral("in.binx"), fixtures::UniformFile(8, 0, 0.0F)));
  const QString path = Path(output);
  Save(path, apply, typed);
  QCOMPARE(dialogs_->Boxes.size(), std::size_t{1});
  QCOMPARE(dialogs_->Boxes[0].Kind, ScriptedDialogs::Box::Error);
  QCOMPARE(dialogs_->Boxes[0].Caption, kTitle);
  QCOMPARE(dialogs_->Boxes[0].Text, message.contains(QStringLiteral("%1")) ? message.arg(path) : message);
  QVERIFY(!QFileInfo::exists(path));
  QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden), QStringList({"in.binx"}));
  // The user's settings stay for the next try.
  QCOMPARE(Control<QLineEdit>("edtDT_Out")->text(), typed);
  QCOMPARE(Control<QCheckBox>("chkDTenabledOut")->isChecked(), apply);
}

void tst_MainWindow::busyCursorRestoredOnEveryWayOut() {
  {
    const binx::ui::BusyCursor busy;
    QVERIFY(QGuiApplication::overrideCursor() != nullptr);
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  }
  QCOMPARE(QGuiApplication::overrideCursor(), nullptr);

  QGuiApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
  try {
    const binx::ui::BusyCursor busy;
    throw std::runtime_error("fails while busy");
  } catch (const std::runtime_error&) {
  }
  QVERIFY(QGuiApplication::overrideCursor() != nullptr);
  QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);
  QGuiApplication::restoreOverrideCursor();

  // Through the window: a completed, a refused and a failed open all end with the normal cursor.
  OpenQuietly(fixtures::Write(*dir_, QStringLiteral("good.binx"), fixtures::UniformFile(8, 1, kDeadTime247)));
  QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
  for (const QByteArray& bytes : {QByteArray("\x09\x00\x00", 3), QByteArray("\x08", 1)}) {
    dialogs_->OpenAnswers.push_back(fixtures::Write(*dir_, QStringLiteral("bad.binx"), bytes));
    Click("btnOpen");
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
  }
  QCOMPARE(dialogs_->Boxes.size(), std::size_t{2});
}


void tst_MainWindow::greyedTextIsReadable() {
  OpenQuietly(fixtures::Write(*dir_, QStringLiteral("corrected.binx"), fixtures::UniformFile(8, 1, kDeadTime247)));
  auto* check = Control<QCheckBox>("chkDTenabledIn");
  auto* edit = Control<QLineEdit>("edtDT_In");
  QVERIFY(!check->isEnabled() && check->isVisible());
  QVERIFY(!edit->isEnabled() && edit->isVisible());
  const QString caption = check->text();
  const QString value = edit->text();
  const double checkContrast =
      fixtures::DrawnTextContrast(*check, [&](bool shown) { check->setText(shown ? caption : QString()); });
  const double editContrast =
      fixtures::DrawnTextContrast(*edit, [&](bool shown) { edit->setText(shown ? value : QString()); });
  QVERIFY2(checkContrast >= 4.5, qPrintable(QString::number(checkContrast)));
  QVERIFY2(editContrast >= 4.5, qPrintable(QString::number(editContrast)));
}

void tst_MainWindow::pathIsPlainTextWithTheWholePathAtHand() {
  const QString markup = fixtures::Write(*dir_, QStringLiteral("<b>bold.binx"), fixtures::UniformFile(8, 0, 0.0F));
  OpenQuietly(markup);
  auto* label = Control<QLabel>("lblBINfilename");
  // Shown as markup, the tags would vanish and the label would be narrower than its text.
  QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(markup));
  QCOMPARE(label->toolTip(), QString());

  const QString deep = fixtures::Write(
      *dir_, QStringLiteral("a-folder-with-a-long-name/and-another-one-inside-it/and-one-more/run.binx"),
      fixtures::UniformFile(8, 0, 0.0F));
  OpenQuietly(deep);
  QVERIFY(label->geometry().right() > Control<QGroupBox>("grpInput")->width());
  QCOMPARE(label->toolTip(), deep);
}

void tst_MainWindow::returnAndEnterPressTheFocusedButton_data() {
  QTest::addColumn<int>("key");
  QTest::newRow("Return") << int(Qt::Key_Return);
  QTest::newRow("Enter") << int(Qt::Key_Enter);
}

void tst_MainWindow::returnAndEnterPressTheFocusedButton() {
  QFETCH(int, key);
  auto* open = Control<QPushButton>("btnOpen");
  open->setFocus();
  dialogs_->OpenAnswers.push_back(std::nullopt);
  QTest::keyClick(open, static_cast<Qt::Key>(key));
  QCOMPARE(dialogs_->OpenQuestions, 1);

  OpenQuietly(fixtures::Write(*dir_, QStringLiteral("run.binx"), fixtures::UniformFile(8, 0, 0.0F)));
  auto* save = Control<QPushButton>("btnSave");
  save->setFocus();
  dialogs_->SaveAnswers.push_back(std::nullopt);
  QTest::keyClick(save, static_cast<Qt::Key>(key));
  QCOMPARE(dialogs_->SaveQuestions.size(), std::size_t{1});
}

void tst_MainWindow::outputDeadTimeIsCheckedWhileTyping() {
  OpenQuietly(fixtures::Write(*dir_, QStringLiteral("run.binx"), fixtures::UniformFile(8, 0, 0.0F)));
  auto* edit = Control<QLineEdit>("edtDT_Out");
  const auto redPixels = [edit] {
    const QImage image = edit->grab().toImage();
    int red = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        if (c.red() > 150 && c.green() < 80 && c.blue() < 80) ++red;
      }
    }
    return red;
  };
  QCOMPARE(edit->toolTip(), QString());
  QCOMPARE(redPixels(), 0);

  edit->clear();
  QTest::keyClicks(edit, QStringLiteral("24,7"));
  QCOMPARE(edit->toolTip(), QStringLiteral("'24,7' is not a valid floating point value."));
  QVERIFY(redPixels() > 20);

  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClicks(edit, QStringLiteral(".7"));
  QCOMPARE(edit->text(), QStringLiteral("24.7"));
  QCOMPARE(edit->toolTip(), QString());
  QCOMPARE(redPixels(), 0);

  // The save still decides: an invalid text found by the save gives its box as before.
  edit->setText(QStringLiteral("abc"));
  dialogs_->SaveAnswers.push_back(Path(QStringLiteral("out.binx")));
  Click("btnSave");
  QCOMPARE(dialogs_->Boxes.back().Text, QStringLiteral("'abc' is not a valid floating point value."));
  QVERIFY(!QFileInfo::exists(Path(QStringLiteral("out.binx"))));
}

namespace {

// Sends a drag that enters the window and, when it is accepted, its drop; returns whether the
// window took the drag.
bool DragAndDrop(QWidget& window, QMimeData& data) {
  const QPoint at(window.width() / 2, window.height() - 10);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &drop);
  return true;
}

}  // namespace

void tst_MainWindow::droppedFileOpens() {
  const QString path = fixtures::Write(*dir_, QStringLiteral("dropped.binx"), fixtures::UniformFile(7, 1, kDeadTime247));
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(path)});
  QVERIFY(DragAndDrop(*window_, data));
  // Not while the drop is still with its source, which would wait on every box of the open.
  QCOMPARE(Control<QLabel>("lblBINfilename")->text(), QString());
  QTRY_COMPARE(Control<QLabel>("lblBINfilename")->text(), path);
  QCOMPARE(Control<QLabel>("lblDTconsistancy")->text(), kConsistent);
  QVERIFY(Control<QGroupBox>("grpOutput")->isVisible());
  QCOMPARE(dialogs_->OpenQuestions, 0);
  QVERIFY(dialogs_->Boxes.empty());

  // A dropped file that cannot be opened gives the open's own box.
  QMimeData bad;
  bad.setUrls({QUrl::fromLocalFile(Path(QStringLiteral("missing.binx")))});
  QVERIFY(DragAndDrop(*window_, bad));
  QVERIFY(dialogs_->Boxes.empty());
  QTRY_COMPARE(dialogs_->Boxes.size(), std::size_t{1});
  QCOMPARE(dialogs_->Boxes.front().Text,
           QStringLiteral("Cannot open file \"%1\". No such file or directory.").arg(Path(QStringLiteral("missing.binx"))));
  dialogs_->Boxes.clear();
  QCOMPARE(Control<QLabel>("lblBINfilename")->text(), path);
}

void tst_MainWindow::dropOfSeveralFilesOrANonFileIsRefused_data() {
  QTest::addColumn<QList<QUrl>>("urls");
  QTest::addColumn<QString>("text");
  QTest::newRow("two files") << QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/a.binx")),
                                            QUrl::fromLocalFile(QStringLiteral("/tmp/b.binx"))}
                             << QString();
  QTest::newRow("a web address") << QList<QUrl>{QUrl(QStringLiteral("https://example.org/a.binx"))} << QString();
  QTest::newRow("text") << QList<QUrl>{} << QStringLiteral("/tmp/a.binx");
}

void tst_MainWindow::dropOfSeveralFilesOrANonFileIsRefused() {
  QFETCH(QList<QUrl>, urls);
  QFETCH(QString, text);
  QMimeData data;
  if (!urls.isEmpty()) data.setUrls(urls);
  if (!text.isEmpty()) data.setText(text);
  const QStringList before = fixtures::ControlStates(*window_);
  QVERIFY(!DragAndDrop(*window_, data));
  // Dropped all the same, it changes nothing and shows no box.
  const QPoint at(window_->width() / 2, 10);
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window_.get(), &drop);
  QVERIFY(dialogs_->Boxes.empty());
  QCOMPARE(dialogs_->OpenQuestions, 0);
  QCOMPARE(fixtures::ControlStates(*window_), before);
}

void tst_MainWindow::recordsViewFollowsTheFileTheWindowDescribes() {
  auto* records = Control<QPushButton>("btnRecords");
  QVERIFY(!records->isEnabled());
  const QString first = fixtures::Write(*dir_, QStringLiteral("first.binx"), fixtures::UniformFile(8, 0, 0.0F));
  OpenQuietly(first);
  QVERIFY(records->isEnabled());
  Click("btnRecords");
  auto* view = window_->findChild<TfrmRecords*>();
  QVERIFY(view != nullptr);
  QTRY_VERIFY(view->isVisible());
  QCOMPARE(view->windowTitle(), QStringLiteral("Records of first.binx"));
  auto* table = view->findChild<QTableView*>(QStringLiteral("tblRecords"));
  QVERIFY(table != nullptr);
  // The DTenabled column of every row, as the view shows it.
  const auto flags = [table] {
    QStringList shown;
    const QAbstractItemModel* model = table->model();
    int column = -1;
    for (int c = 0; c < model->columnCount(); ++c) {
      if (model->headerData(c, Qt::Horizontal).toString() == QStringLiteral("DTenabled")) column = c;
    }
    for (int row = 0; row < model->rowCount(); ++row) shown << model->index(row, column).data().toString();
    return shown;
  };
  QCOMPARE(flags(), QStringList({"0", "0"}));

  // A save rewrites the image in place: the view shows what the next save starts from.
  Save(Path(QStringLiteral("out.binx")), true, QStringLiteral("24.7"));
  QCOMPARE(flags(), QStringList({"1", "1"}));
  QCOMPARE(view->windowTitle(), QStringLiteral("Records as saved to out.binx"));
  QCOMPARE(view->findChild<QLabel*>(QStringLiteral("lblShown"))->text(),
           QStringLiteral("The records as saved to %1, which the next save starts from.").arg(Path(QStringLiteral("out.binx"))));

  // An open that does not complete changes nothing in it; a completed one replaces it.
  dialogs_->OpenAnswers.push_back(Path(QStringLiteral("missing.binx")));
  Click("btnOpen");
  dialogs_->Boxes.clear();
  QCOMPARE(view->windowTitle(), QStringLiteral("Records as saved to out.binx"));
  QCOMPARE(flags(), QStringList({"1", "1"}));
  OpenQuietly(fixtures::Write(*dir_, QStringLiteral("second.binx"),
                              fixtures::File(7, {fixtures::OslRecord(2, 0.0F), fixtures::OslRecord(2, 0.0F),
                                                 fixtures::OslRecord(1, kDeadTime247)})));
  QCOMPARE(view->windowTitle(), QStringLiteral("Records of second.binx"));
  QCOMPARE(view->findChild<QLabel*>(QStringLiteral("lblShown"))->text(),
           QStringLiteral("The file %1 as opened.").arg(Path(QStringLiteral("second.binx"))));
  QCOMPARE(flags(), QStringList({"2", "2", "1"}));

  // One view, however often it is asked for.
  Click("btnRecords");
  QCOMPARE(window_->findChildren<TfrmRecords*>().size(), 1);
}

void tst_MainWindow::accessibleNamesAndRoles() {
  const auto nameOf = [](QObject* object) {
    return QAccessible::queryAccessibleInterface(object)->text(QAccessible::Name);
  };
  QCOMPARE(nameOf(Control<QLineEdit>("edtDT_In")), QStringLiteral("Dead time (ns), Input"));
  QCOMPARE(nameOf(Control<QLineEdit>("edtDT_Out")), QStringLiteral("Dead time (ns), Output"));
  QCOMPARE(QAccessible::queryAccessibleInterface(window_.get())->role(), QAccessible::Window);
}

QTEST_MAIN(tst_MainWindow)
#include "tst_MainWindow.moc"
