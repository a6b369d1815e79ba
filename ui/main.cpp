#include "main_window.h"
#include "qt_user_dialogs.h"
#include "startup.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
  // Made before the arguments are read, since it takes Qt's own options (-platform and the
  // like) out of them.
  QApplication application(argc, argv);
  binx::ui::PrepareApplication();

  using Action = binx::ui::StartArguments::Action;
  const binx::ui::StartArguments arguments = binx::ui::ParseStartArguments(QCoreApplication::arguments());
  if (arguments.What == Action::PrintHelp || arguments.What == Action::PrintVersion) {
    std::fputs(arguments.Text.toLocal8Bit().constData(), stdout);
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
  }
  if (arguments.What == Action::UsageError) {
    std::fputs(arguments.Text.toLocal8Bit().constData(), stderr);
    return binx::ui::kUsageErrorStatus;
  }

  binx::ui::QtUserDialogs dialogs;
  const binx::ui::StartWindows windows = binx::ui::CreateWindows(dialogs);
  binx::ui::ShowWindows(windows, arguments);
  return QApplication::exec();
}
