#include "main_window.h"
#include "qt_user_dialogs.h"
#include "startup.h"

#include <QApplication>

#include <cstdio>
#include <optional>

namespace {

// The exit status for help, version and usage errors, once their text is out; nothing for
// the actions that need the windows.
std::optional<int> Answer(const binx::ui::StartArguments& arguments) {
  using Action = binx::ui::StartArguments::Action;
  if (arguments.What == Action::PrintHelp || arguments.What == Action::PrintVersion) {
    std::fputs(arguments.Text.toLocal8Bit().constData(), stdout);
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
  }
  if (arguments.What == Action::UsageError) {
    std::fputs(arguments.Text.toLocal8Bit().constData(), stderr);
    return binx::ui::kUsageErrorStatus;
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Answered before the application object exists, since making one needs a display: help
  // and the version must work on a server and over ssh.
  binx::ui::NameApplication();
  if (const auto early = binx::ui::ParseBeforeApplication(argc, argv)) return Answer(*early).value_or(0);

  // The rest is read from what the application object leaves, as it takes Qt's own options
  // (-platform and the like) out of the arguments.
  QApplication application(argc, argv);
  binx::ui::PrepareApplication();
  const binx::ui::StartArguments arguments = binx::ui::ParseStartArguments(QCoreApplication::arguments());
  if (const auto status = Answer(arguments)) return *status;

  binx::ui::QtUserDialogs dialogs;
  const binx::ui::StartWindows windows = binx::ui::CreateWindows(dialogs);
  binx::ui::ShowWindows(windows, arguments);
  return QApplication::exec();
}
