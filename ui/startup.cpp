#include "startup.h"

#include "help_window.h"
#include "main_window.h"
#include "window_font.h"

#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>
#include <QTimer>

#include <algorithm>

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

void NameApplication() {
  QCoreApplication::setApplicationName(kProgram);
  QCoreApplication::setApplicationVersion(QStringLiteral(BINX_VERSION));
}

void PrepareApplication() {
  NameApplication();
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
  if (parser.isSet(help)) {
    // Qt names the program from the application object, which may not exist yet; the first
    // argument is the name the user started it by either way.
    QString text = parser.helpText();
    text.replace(0, text.indexOf(QLatin1Char('\n')),
                 QStringLiteral("Usage: ") + arguments.value(0, kProgram) + QStringLiteral(" [options] [FILE]"));
    return {StartArguments::Action::PrintHelp, {}, text};
  }

  const QStringList files = parser.positionalArguments();
  if (files.size() > 1) {
    return Usage(QStringLiteral("Only one FILE can be opened; '%1' is one too many.").arg(files.at(1)));
  }
  if (files.isEmpty()) return {};
  if (files.front().isEmpty()) return Usage(QStringLiteral("FILE is empty."));
  return {StartArguments::Action::OpenFile, Absolute(files.front()), {}};
}

std::optional<StartArguments> ParseBeforeApplication(int argc, const char* const argv[]) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
  StartArguments parsed = ParseStartArguments(arguments);
  if (parsed.What == StartArguments::Action::PrintHelp || parsed.What == StartArguments::Action::PrintVersion) {
    return parsed;
  }
  // Every option of Qt's begins with '-', and then is unknown here: without one, a usage
  // error is the user's and stays one after the application object has read the arguments.
  const bool mayHoldQtOption = std::any_of(arguments.cbegin() + std::min<qsizetype>(1, arguments.size()),
                                           arguments.cend(), [](const QString& word) { return word.startsWith(QLatin1Char('-')); });
  if (parsed.What == StartArguments::Action::UsageError && !mayHoldQtOption) return parsed;
  return std::nullopt;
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
