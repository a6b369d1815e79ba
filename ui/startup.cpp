#include "startup.h"

#include "help_window.h"
#include "main_window.h"
#include "window_font.h"

#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>
#include <QTimer>

namespace binx::ui {

namespace {

const QString kProgram = QStringLiteral("binx-deadtime");

StartArguments Usage(const QString& what) {
  return {StartArguments::Action::UsageError, {},
          kProgram + QStringLiteral(": ") + what + QStringLiteral("\nUsage: ") + kProgram +
              QStringLiteral(" [--help | --version] [--] [FILE]\n")};
}

// Not cleaned: "link/../x.binx" must name what the kernel finds there, not "x.binx".
QString Absolute(const QString& file) {
  if (!QDir::isRelativePath(file)) return file;
  QString folder = QDir::currentPath();
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder + file;
}

}  // namespace

void PrepareApplication() {
  QCoreApplication::setApplicationName(kProgram);
  QCoreApplication::setApplicationVersion(QStringLiteral(BINX_VERSION));
  QGuiApplication::setDesktopFileName(QStringLiteral("io.github.binx_deadtime.binx_deadtime"));
  EnsureTahoma(QString::fromLatin1(kBundledTahoma));
}

StartArguments ParseStartArguments(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Checks and changes the dead-time correction of BINX files (versions 6, 7 and 8)."));
  // Not addHelpOption(): its --help-all would need process(), which ends the program itself.
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Displays help on commandline options."));
  parser.addOption(help);
  const QCommandLineOption version = parser.addVersionOption();
  parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The BINX file to open at start."),
                               QStringLiteral("[FILE]"));

  if (!parser.parse(arguments)) return Usage(parser.errorText());
  if (parser.isSet(version)) {
    return {StartArguments::Action::PrintVersion, {},
            QCoreApplication::applicationName() + QLatin1Char(' ') +
                QCoreApplication::applicationVersion() + QLatin1Char('\n')};
  }
  if (parser.isSet(help)) return {StartArguments::Action::PrintHelp, {}, parser.helpText()};

  const QStringList files = parser.positionalArguments();
  if (files.size() > 1) {
    return Usage(QStringLiteral("Only one FILE can be opened; '%1' is one too many.").arg(files.at(1)));
  }
  if (files.isEmpty()) return {};
  if (files.front().isEmpty()) return Usage(QStringLiteral("FILE is empty."));
  return {StartArguments::Action::OpenFile, Absolute(files.front()), {}};
}

StartWindows CreateWindows(UserDialogs& dialogs) {
  StartWindows windows;
  windows.Form1 = std::make_unique<TForm1>(dialogs);
  windows.frmHelp = new TfrmHelp(windows.Form1.get());
  windows.Form1->SetHelpWindow(windows.frmHelp);
  return windows;
}

void ShowWindows(const StartWindows& windows, const StartArguments& arguments) {
  TForm1* form = windows.Form1.get();
  form->show();
  if (arguments.What != StartArguments::Action::OpenFile) return;
  // Queued, so that a box about the file comes up over a main window that is already there.
  QTimer::singleShot(0, form, [form, file = arguments.File] { form->OpenFile(file); });
}

}  // namespace binx::ui
