#include "scripted_dialogs.h"
#include "ui_fixtures.h"

#include "ui/main_window.h"
#include "ui/startup.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using Action = binx::ui::StartArguments::Action;
Q_DECLARE_METATYPE(Action)

namespace {

const QString kUsageLine = QStringLiteral("Usage: binx-deadtime [--help | --version] [--] [FILE]\n");
const QString kVersionText = QStringLiteral("binx-deadtime " BINX_VERSION "\n");

QString UsageError(const QString& what) { return QStringLiteral("binx-deadtime: ") + what + QLatin1Char('\n') + kUsageLine; }

// Qt's help text names the program as it was started.
QString HelpText(const QString& program) {
  return QStringLiteral("Usage: ") + program + QStringLiteral(" [options] [FILE]\n") +
         QStringLiteral(
             "Checks and changes the dead-time correction of BINX files (versions 6, 7 and 8).\n"
             "\n"
             "Options:\n"
             "  -h, --help     Displays help on commandline options.\n"
             "  -v, --version  Displays version information.\n"
             "\n"
             "Arguments:\n"
             "  FILE           The BINX file to open at start.\n");
}

}  // namespace

class tst_StartupArguments : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();

  void parse_data();
  void parse();
  void program_data();
  void program();
  void fileOpensOnceWindowIsUp_data();
  void fileOpensOnceWindowIsUp();

 private:
  QTemporaryDir dir_;
};

void tst_StartupArguments::initTestCase() {
  QVERIFY(dir_.isValid());
  binx::ui::PrepareApplication();
  // Relative names are then taken from a folder whose path the test knows.
  QVERIFY(QDir::setCurrent(dir_.path()));
}

void tst_StartupArguments::parse_data() {
  QTest::addColumn<QStringList>("arguments");  // after the program's own name
  QTest::addColumn<Action>("action");
  QTest::addColumn<QString>("file");
  QTest::addColumn<QString>("text");

  const QString here = QDir::currentPath() + QLatin1Char('/');
  const QString help = HelpText(QStringLiteral("binx-deadtime"));

  QTest::newRow("nothing") << QStringList{} << Action::OpenNothing << "" << "";
  QTest::newRow("absolute FILE") << QStringList{"/data/run 1.binx"} << Action::OpenFile << "/data/run 1.binx" << "";
  QTest::newRow("relative FILE") << QStringList{"run1.binx"} << Action::OpenFile << here + "run1.binx" << "";
  QTest::newRow("dot-dot kept for the kernel") << QStringList{"link/../run1.binx"} << Action::OpenFile
                                               << here + "link/../run1.binx" << "";
  QTest::newRow("-- then a name with -") << QStringList{"--", "-v.binx"} << Action::OpenFile << here + "-v.binx" << "";
  QTest::newRow("--help") << QStringList{"--help"} << Action::PrintHelp << "" << help;
  QTest::newRow("-h") << QStringList{"-h"} << Action::PrintHelp << "" << help;
  QTest::newRow("--help wins over FILE") << QStringList{"run1.binx", "--help"} << Action::PrintHelp << "" << help;
  QTest::newRow("--version") << QStringList{"--version"} << Action::PrintVersion << "" << kVersionText;
  QTest::newRow("-v") << QStringList{"-v"} << Action::PrintVersion << "" << kVersionText;
  QTest::newRow("--version wins over two FILEs") << QStringList{"a.binx", "b.binx", "--version"}
                                                 << Action::PrintVersion << "" << kVersionText;
  QTest::newRow("two FILEs") << QStringList{"a.binx", "b.binx"} << Action::UsageError << ""
                             << UsageError("Only one FILE can be opened; 'b.binx' is one too many.");
  QTest::newRow("unknown option") << QStringList{"--dead-time", "24.7"} << Action::UsageError << ""
                                  << UsageError("Unknown option 'dead-time'.");
  QTest::newRow("--help-all") << QStringList{"--help-all"} << Action::UsageError << ""
                              << UsageError("Unknown option 'help-all'.");
  QTest::newRow("empty FILE") << QStringList{""} << Action::UsageError << "" << UsageError("FILE is empty.");
}

void tst_StartupArguments::parse() {
  QFETCH(QStringList, arguments);
  QFETCH(Action, action);
  QFETCH(QString, file);
  QFETCH(QString, text);

  arguments.prepend(QStringLiteral("binx-deadtime"));
  const binx::ui::StartArguments parsed = binx::ui::ParseStartArguments(arguments);
  QCOMPARE(parsed.What, action);
  QCOMPARE(parsed.File, file);
  QCOMPARE(parsed.Text, text);
}

// The real program, offscreen or with no display at all (no DISPLAY, WAYLAND_DISPLAY or
// QT_QPA_PLATFORM), as on a server. Each row must end by itself: a window would keep it running
// until the timeout.
void tst_StartupArguments::program_data() {
  QTest::addColumn<bool>("display");
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<int>("status");
  QTest::addColumn<QString>("out");
  QTest::addColumn<QString>("err");

  const QString help = HelpText(QStringLiteral(BINX_WINDOW_PROGRAM));
  const QString twoFiles = UsageError("Only one FILE can be opened; 'b.binx' is one too many.");
  for (const bool display : {true, false}) {
    const char* const where = display ? "offscreen" : "no display";
    QTest::addRow("--version, %s", where) << display << QStringList{"--version"} << 0 << kVersionText << "";
    QTest::addRow("-v, %s", where) << display << QStringList{"-v"} << 0 << kVersionText << "";
    QTest::addRow("--help, %s", where) << display << QStringList{"--help"} << 0 << help << "";
    QTest::addRow("--help wins over FILE, %s", where) << display << QStringList{"run1.binx", "-h"} << 0 << help << "";
    QTest::addRow("two FILEs, %s", where) << display << QStringList{"a.binx", "b.binx"} << 2 << "" << twoFiles;
    QTest::addRow("empty FILE, %s", where) << display << QStringList{""} << 2 << "" << UsageError("FILE is empty.");
  }
  QTest::newRow("Qt's options are not FILEs") << true << QStringList{"-platform", "offscreen", "--version"} << 0
                                              << kVersionText << "";
  QTest::newRow("Qt's options then two FILEs") << true << QStringList{"-platform", "offscreen", "a.binx", "b.binx"}
                                               << 2 << "" << twoFiles;
  QTest::newRow("Qt's options, no display") << false << QStringList{"-platform", "offscreen", "-v"} << 0
                                            << kVersionText << "";
}

void tst_StartupArguments::program() {
  QFETCH(bool, display);
  QFETCH(QStringList, arguments);
  QFETCH(int, status);
  QFETCH(QString, out);
  QFETCH(QString, err);

  const QTemporaryDir runtime;  // made 0700, so that Qt does not warn about its runtime folder
  QVERIFY(runtime.isValid());
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) environment.remove(QString::fromLatin1(name));
  if (display) environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
  QProcess process;
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(BINX_WINDOW_PROGRAM), arguments);
  QVERIFY2(process.waitForFinished(30000), "the program did not end by itself");
  QCOMPARE(process.exitStatus(), QProcess::NormalExit);
  QCOMPARE(QString::fromLocal8Bit(process.readAllStandardError()), err);
  QCOMPARE(QString::fromLocal8Bit(process.readAllStandardOutput()), out);
  QCOMPARE(process.exitCode(), status);
}

// The windows as the program makes them, with FILE on the command line.
void tst_StartupArguments::fileOpensOnceWindowIsUp_data() {
  QTest::addColumn<bool>("exists");
  QTest::addColumn<QString>("error");  // %1 stands for the path; empty when the open succeeds

  QTest::newRow("BINX file") << true << "";
  QTest::newRow("missing file") << false << "Cannot open file \"%1\". No such file or directory.";
}

void tst_StartupArguments::fileOpensOnceWindowIsUp() {
  QFETCH(bool, exists);
  QFETCH(QString, error);

  const QString path = dir_.filePath(QStringLiteral("start.binx"));
  QFile::remove(path);
  if (exists) fixtures::Write(dir_, QStringLiteral("start.binx"), fixtures::UniformFile(8, 1, 24.7e-9F));

  ScriptedDialogs dialogs;
  const binx::ui::StartWindows windows = binx::ui::CreateWindows(dialogs);
  binx::ui::ShowWindows(windows, binx::ui::ParseStartArguments({QStringLiteral("binx-deadtime"), path}));
  TForm1& form = *windows.Form1;
  QVERIFY(form.isVisible());
  // Nothing happens before the event loop runs, so that a box has a window to stand over.
  const QStringList atStart = fixtures::ControlStates(form);
  QVERIFY(dialogs.Boxes.empty());
  auto* fileName = form.findChild<QLabel*>(QStringLiteral("lblBINfilename"));
  QCOMPARE(fileName->text(), QString());

  if (error.isEmpty()) {
    QTRY_COMPARE(fileName->text(), path);
    QVERIFY(form.findChild<QGroupBox*>(QStringLiteral("grpOutput"))->isVisible());
    QVERIFY(dialogs.Boxes.empty());
  } else {
    QTRY_COMPARE(dialogs.Boxes.size(), std::size_t{1});
    QCOMPARE(dialogs.Boxes.front().Kind, ScriptedDialogs::Box::Error);
    QCOMPARE(dialogs.Boxes.front().Text, error.arg(path));
    QCOMPARE(fixtures::ControlStates(form), atStart);
  }
  QCOMPARE(dialogs.OpenQuestions, 0);
}

QTEST_MAIN(tst_StartupArguments)
#include "tst_StartupArguments.moc"
