#include "scripted_dialogs.h"
#include "ui_fixtures.h"

#include "ui/help_window.h"
#include "ui/main_window.h"
#include "ui/startup.h"
#include "ui/window_font.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QtTest>

#include <memory>

class tst_HelpWindow : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void windowAndText();
  void everyLineInSight();
  void showsOneInstanceInFront();
  void aMinimisedHelpIsRestored();
  void greyedHelpTextIsReadable();
  void centredFirstThenWhereLeft();
  void mainWindowWorksBesideHelp();
  void closingMainWindowEndsProgramWhileHelpShown();

 private:
  void ClickHelp() { QTest::mouseClick(main_->findChild<QPushButton*>(QStringLiteral("btnHelp")), Qt::LeftButton); }
  [[nodiscard]] QList<TfrmHelp*> HelpWindows() const {
    QList<TfrmHelp*> found;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* help = qobject_cast<TfrmHelp*>(w)) found << help;
    }
    return found;
  }

  std::unique_ptr<ScriptedDialogs> dialogs_;
  std::unique_ptr<TForm1> main_;
  TfrmHelp* help_ = nullptr;  // owned by main_
};

void tst_HelpWindow::initTestCase() {
  QVERIFY2(binx::ui::EnsureTahoma(QString::fromLatin1(binx::ui::kBundledTahoma)),
           "no Tahoma: install fonts-wine");
}

void tst_HelpWindow::init() {
  dialogs_ = std::make_unique<ScriptedDialogs>();
  binx::ui::StartWindows windows = binx::ui::CreateWindows(*dialogs_);
  main_ = std::move(windows.Form1);
  help_ = windows.frmHelp;
  main_->show();
  QVERIFY(QTest::qWaitForWindowExposed(main_.get()));
}

void tst_HelpWindow::cleanup() {
  main_.reset();
  dialogs_.reset();
  QVERIFY(HelpWindows().isEmpty());
}

void tst_HelpWindow::windowAndText() {
  QVERIFY(help_->isHidden());
  QCOMPARE(help_->objectName(), QStringLiteral("frmHelp"));
  QCOMPARE(help_->windowTitle(), QStringLiteral("Help for Dead Time modification program"));
  QCOMPARE(help_->parentWidget(), main_.get());
  QCOMPARE(help_->size(), QSize(452, 433));
  QCOMPARE(help_->minimumSize(), QSize(452, 433));
  QCOMPARE(help_->maximumSize(), QSize(452, 433));
  QVERIFY(!help_->isSizeGripEnabled());
  const Qt::WindowFlags flags = help_->windowFlags();
  QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
  QVERIFY(flags & Qt::WindowCloseButtonHint);
  QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
  QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
  QVERIFY(!(flags & Qt::WindowContextHelpButtonHint));
  QVERIFY(help_->windowIcon().isNull());
  QVERIFY(!main_->windowIcon().isNull());
  QCOMPARE(help_->font().family(), QStringLiteral("Tahoma"));
  QCOMPARE(help_->font().pointSize(), 8);

  auto* memo = help_->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
  QVERIFY(memo != nullptr);
  QCOMPARE(help_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
  QCOMPARE(memo->geometry(), QRect(16, 18, 425, 391));
  QVERIFY(!memo->isEnabled());
  QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  QCOMPARE(memo->textInteractionFlags(), Qt::NoTextInteraction);
  QCOMPARE(memo->font().family(), QStringLiteral("Tahoma"));

  const QStringList expected = {
      "This program changes the data according to the specified dead time.  It works only ",
      "for binx files version 6 and 7.",
      " Files of earlier versions may be converted with the Plotwell program.",
      "",
      "The program changes the count to uncorrected counts (if dead time correction",
      "was enabled) before applying the specified new dead time correction.",
      "",
      "Does not work for:",
      "- TL with recording during ramp and/or preheat",
      "",
      "Does not affect data from:",
      "-User defined command",
      "-XRF",
      "",
      "Original BIN file is not modified unless the original bin file is specified as output file.",
      "",
      "Some example files are provided:",
      "",
      "LMtest_withoutDT.binx:  ",
      "        uncorrected bin file with a PMT  with a deadtime of 24.7 ns (2 records)",
      "",
      "LMtest_with_and_withoutDT.binx:",
      "        File with corrected as well as uncorrected records",
      "        (2 uncorrected and 2 corrected with 24.s ns).",
      "",
      "",
      "Kelmor, August 2015, V.1.1 /KDRM",
      "Kelmor, May 2013, V.1.0 /KDRM",
  };
  QCOMPARE(memo->toPlainText().split(QLatin1Char('\n')), expected);
  QCOMPARE(memo->document()->blockCount(), 28);
}

void tst_HelpWindow::everyLineInSight() {
  ClickHelp();
  QVERIFY(QTest::qWaitForWindowExposed(help_));
  auto* memo = help_->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
  // Each line of the text is one line of the box, and the last stands above its bottom.
  int laidOut = 0;
  for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next()) {
    laidOut += block.layout()->lineCount();
  }
  QCOMPARE(laidOut, 28);
  const QRect last = memo->cursorRect(QTextCursor(memo->document()->lastBlock()));
  QVERIFY2(last.bottom() < memo->viewport()->height(),
           qPrintable(QStringLiteral("%1 below %2").arg(last.bottom()).arg(memo->viewport()->height())));
}

void tst_HelpWindow::showsOneInstanceInFront() {
  ClickHelp();
  QVERIFY(QTest::qWaitForWindowExposed(help_));
  QTRY_COMPARE(QApplication::activeWindow(), help_);
  main_->activateWindow();
  QTRY_COMPARE(QApplication::activeWindow(), main_.get());
  ClickHelp();
  QTRY_COMPARE(QApplication::activeWindow(), help_);
  QCOMPARE(HelpWindows(), QList<TfrmHelp*>({help_}));
  QVERIFY(help_->isVisible());
  // Modeless: the main window still takes clicks.
  QVERIFY(!help_->isModal());
  QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void tst_HelpWindow::aMinimisedHelpIsRestored() {
  ClickHelp();
  QVERIFY(QTest::qWaitForWindowExposed(help_));
  help_->showMinimized();
  QTRY_VERIFY(help_->isMinimized());
  ClickHelp();
  QTRY_VERIFY(!help_->isMinimized());
  QVERIFY(help_->isVisible());
  QTRY_COMPARE(QApplication::activeWindow(), help_);
}

void tst_HelpWindow::greyedHelpTextIsReadable() {
  ClickHelp();
  QVERIFY(QTest::qWaitForWindowExposed(help_));
  auto* memo = help_->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
  const QString text = memo->toPlainText();
  const double contrast =
      fixtures::DrawnTextContrast(*memo, [&](bool shown) { memo->setPlainText(shown ? text : QString()); });
  QVERIFY2(contrast >= 4.5, qPrintable(QString::number(contrast)));
}

void tst_HelpWindow::centredFirstThenWhereLeft() {
  const QRect screen = main_->screen()->availableGeometry();
  main_->move(screen.topLeft() + QPoint(5, 5));
  ClickHelp();
  QVERIFY(QTest::qWaitForWindowExposed(help_));
  QVERIFY(qAbs(help_->geometry().center().x() - screen.center().x()) <= 1);
  QVERIFY(qAbs(help_->geometry().center().y() - screen.center().y()) <= 1);
  QCOMPARE(help_->size(), QSize(452, 433));

  const QPoint left = screen.topLeft() + QPoint(37, 41);
  help_->move(left);
  QTRY_COMPARE(help_->pos(), left);
  QVERIFY(help_->close());
  QVERIFY(help_->isHidden());
  ClickHelp();
  QVERIFY(QTest::qWaitForWindowExposed(help_));
  QCOMPARE(help_->pos(), left);

  // Hidden by the close key, and back where it was again.
  QTest::keyClick(help_, Qt::Key_Escape);
  QTRY_VERIFY(help_->isHidden());
  ClickHelp();
  QVERIFY(QTest::qWaitForWindowExposed(help_));
  QCOMPARE(help_->pos(), left);
  QCOMPARE(HelpWindows().size(), 1);
}

void tst_HelpWindow::mainWindowWorksBesideHelp() {
  ClickHelp();
  QVERIFY(QTest::qWaitForWindowExposed(help_));
  dialogs_->OpenAnswers.push_back(std::nullopt);
  QTest::mouseClick(main_->findChild<QPushButton*>(QStringLiteral("btnOpen")), Qt::LeftButton);
  QCOMPARE(dialogs_->OpenQuestions, 1);
  QVERIFY(help_->isVisible());
}

void tst_HelpWindow::closingMainWindowEndsProgramWhileHelpShown() {
  ClickHelp();
  QVERIFY(QTest::qWaitForWindowExposed(help_));
  QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
  QTimer::singleShot(0, main_.get(), [this] { main_->close(); });
  // Only for a broken build that never quits: end the loop so that the comparison fails.
  QTimer watchdog;
  watchdog.setSingleShot(true);
  connect(&watchdog, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
  watchdog.start(20000);
  QCOMPARE(QApplication::exec(), 0);
  QCOMPARE(lastClosed.count(), 1);
}

QTEST_MAIN(tst_HelpWindow)
#include "tst_HelpWindow.moc"
