#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class TForm1;
class TfrmHelp;

namespace binx::ui {

class UserDialogs;

// The application's name and version, which the help and version texts show. Needs no
// application object.
void NameApplication();

// The application's settings that do not belong to a window: the name and version, the
// desktop entry and the font. Call once the application object exists.
void PrepareApplication();

// What the program's command line asks for.
struct StartArguments {
  enum class Action { OpenNothing, OpenFile, PrintHelp, PrintVersion, UsageError };
  Action What = Action::OpenNothing;
  // The file to open, made absolute against the current folder.
  QString File;
  // The text for standard output (help, version) or standard error (usage error), ending in
  // a newline.
  QString Text;
};

// Reads arguments as QCoreApplication::arguments() gives them: the program first, then
// [--help | --version] [--] [FILE]. Help and version win over FILE; an unknown option, an
// empty FILE or a second FILE is a usage error whose Text names it. The help names the
// program as the first argument does.
[[nodiscard]] StartArguments ParseStartArguments(const QStringList& arguments);

// Reads the arguments as main() receives them, before any application object exists, and
// gives what they ask for when that needs no application: help, the version, or a usage
// error in which no word begins with '-'. Otherwise nothing: the arguments may then hold Qt's
// own options (-platform offscreen), and are read again once the application object has
// taken those out.
[[nodiscard]] std::optional<StartArguments> ParseBeforeApplication(int argc, const char* const argv[]);

// The exit status of a usage error.
inline constexpr int kUsageErrorStatus = 2;

// The two windows as the program starts: the main window, then the help window, hidden and
// owned by the main window so that closing the main window ends the program whatever the help
// window is doing.
struct StartWindows {
  std::unique_ptr<TForm1> Form1;
  TfrmHelp* frmHelp = nullptr;
};
[[nodiscard]] StartWindows CreateWindows(UserDialogs& dialogs);

// Shows the main window and, for OpenFile, opens the file once the event loop runs.
void ShowWindows(const StartWindows& windows, const StartArguments& arguments);

}  // namespace binx::ui
