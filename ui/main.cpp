#include "main_window.h"
#include "qt_user_dialogs.h"
#include "startup.h"

#include <QApplication>

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  binx::ui::PrepareApplication();

  binx::ui::QtUserDialogs dialogs;
  const binx::ui::StartWindows windows = binx::ui::CreateWindows(dialogs);
  windows.Form1->show();
  return QApplication::exec();
}
