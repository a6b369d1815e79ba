#include "plotted_curve.h"
#include "scripted_dialogs.h"
#include "ui_fixtures.h"

#include "ui/main_window.h"
#include "ui/records_window.h"

#include "app/main_window_model.h"
#include "app/opened_file.h"
#include "core/file_image.h"
#include "tests/support/record_builder.h"
#include "tests/support/silent_dialogs.h"
#include "ui/text_conversion.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Run with LC_ALL=de_DE.UTF-8: the window shows and reads numbers with the locale's comma.
class tst_CommaLocale : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void systemLocaleHasComma();
  void deadTimeShownWithComma();
  void deadTimeReadWithComma_data();
  void deadTimeReadWithComma();
  void untouchedDeadTimeIsZeroInTheLocalesWriting();
  void recordsViewReadsTheDeadTimeWithComma_data();
  void recordsViewReadsTheDeadTimeWithComma();

 private:
  template <typename T>
  T* Control(const char* name) const {
    return window_->findChild<T*>(QString::fromLatin1(name));
  }
  void Click(const char* name) { QTest::mouseClick(Control<QPushButton>(name), Qt::LeftButton); }

  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<ScriptedDialogs> dialogs_;
  std::unique_ptr<TForm1> window_;
  QByteArray original_;
};

void tst_CommaLocale::init() {
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
  dialogs_ = std::make_unique<ScriptedDialogs>();
  window_ = std::make_unique<TForm1>(*dialogs_);
  window_->show();
  original_ = fixtures::UniformFile(7, 1, 24.7e-9F);
  dialogs_->OpenAnswers.push_back(fixtures::Write(*dir_, QStringLiteral("in.binx"), original_));
  Click("btnOpen");
  QVERIFY(dialogs_->Boxes.empty());
}

void tst_CommaLocale::cleanup() {
  QCOMPARE(dialogs_->Unanswered, 0);
  window_.reset();
  dialogs_.reset();
  dir_.reset();
}

void tst_CommaLocale::systemLocaleHasComma() {
  QCOMPARE(qEnvironmentVariable("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
  QCOMPARE(QLocale::system().decimalPoint(), QStringLiteral(","));
}

void tst_CommaLocale::deadTimeShownWithComma() {
  QCOMPARE(Control<QLineEdit>("edtDT_In")->text(), QStringLiteral(" 24,7"));
  QVERIFY(Control<QLineEdit>("edtDT_In")->isVisible());
}

void tst_CommaLocale::deadTimeReadWithComma_data() {
  QTest::addColumn<bool>("apply");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("error");  // empty when the save succeeds
  QTest::addColumn<double>("requested");

  QTest::newRow("0.0") << false << "0.0" << "'0.0' is not a valid floating point value." << 0.0;
  QTest::newRow("0,0") << false << "0,0" << "" << 0.0;
  QTest::newRow("24.7") << true << "24.7" << "'24.7' is not a valid floating point value." << 0.0;
  QTest::newRow("24,7") << true << "24,7" << "" << 24.7;
  QTest::newRow("thousands separator") << true << "1.024,7" << "'1.024,7' is not a valid floating point value."
                                       << 0.0;
}

void tst_CommaLocale::deadTimeReadWithComma() {
  QFETCH(bool, apply);
  QFETCH(QString, typed);
  QFETCH(QString, error);
  QFETCH(double, requested);

  Control<QCheckBox>("chkDTenabledOut")->setChecked(apply);
  Control<QLineEdit>("edtDT_Out")->setText(typed);
  const QString output = dir_->filePath(QStringLiteral("out.binx"));
  dialogs_->SaveAnswers.push_back(output);
  Click("btnSave");

  QCOMPARE(dialogs_->Boxes.size(), std::size_t{1});
  if (error.isEmpty()) {
    QCOMPARE(dialogs_->Boxes[0].Kind, ScriptedDialogs::Box::Information);
    QCOMPARE(fixtures::Read(output),
             fixtures::Rewritten(original_, 7, apply, static_cast<long double>(requested)));
  } else {
    QCOMPARE(dialogs_->Boxes[0].Kind, ScriptedDialogs::Box::Error);
    QCOMPARE(dialogs_->Boxes[0].Text, error);
    QVERIFY(!QFileInfo::exists(output));
  }
}

void tst_CommaLocale::untouchedDeadTimeIsZeroInTheLocalesWriting() {
  QCOMPARE(Control<QLineEdit>("edtDT_Out")->text(), QStringLiteral("0,0"));
  // The program's own default is one that its save reads.
  const QString output = dir_->filePath(QStringLiteral("out.binx"));
  dialogs_->SaveAnswers.push_back(output);
  Click("btnSave");
  QCOMPARE(dialogs_->Boxes.size(), std::size_t{1});
  QCOMPARE(dialogs_->Boxes[0].Kind, ScriptedDialogs::Box::Information);
  QCOMPARE(fixtures::Read(output), fixtures::Rewritten(original_, 7, false, 0.0L));
}

void tst_CommaLocale::recordsViewReadsTheDeadTimeWithComma_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("note");
  QTest::addColumn<bool>("savedShown");
  QTest::newRow("24,7") << "24,7" << "" << true;
  QTest::newRow("24.7") << "24.7" << "No counts as saved: '24.7' is not a valid floating point value." << false;
}

// The preview must read the text as the save does, or it shows counts for a text the save
// refuses and none for one it takes.
void tst_CommaLocale::recordsViewReadsTheDeadTimeWithComma() {
  QFETCH(QString, typed);
  QFETCH(QString, note);
  QFETCH(bool, savedShown);
  const binx::app::OpenedFile file{"comma.binx", 8,
                                   binx::FileImage::FromBytes(binx::testing::BuildFile(8, {binx::testing::Osl({100, 200})})),
                                   {}};
  QWidget owner;
  auto* view = new TfrmRecords(&owner);
  view->ShowRecordsOf(&file, 1);
  view->findChild<QTableView*>(QStringLiteral("tblRecords"))->selectRow(0);
  // Read once, by the main window model in the user's locale, for the save and the view.
  binx::testing::SilentDialogs dialogs;
  binx::app::MainWindowModel main(dialogs, "Binx-deadtime", binx::ui::ToUtf8(QLocale::system().decimalPoint()));
  main.SetOutputChecked(true);
  main.SetOutputText(binx::ui::ToUtf8(typed));
  view->SetOutput(main.Output());
  QCOMPARE(view->findChild<QLabel*>(QStringLiteral("lblPlotNote"))->text(), note);
  const std::unique_ptr<PlottedCurve> saved = FindPlottedCurve(*view, "SavedSeries");
  QVERIFY(saved != nullptr);
  QCOMPARE(saved->count() > 0, savedShown);
}

QTEST_MAIN(tst_CommaLocale)
#include "tst_CommaLocale.moc"
