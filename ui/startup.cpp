#include "startup.h"

#include "help_window.h"
#include "main_window.h"
#include "window_font.h"

#include <QApplication>
#include <QString>

namespace binx::ui {

void PrepareApplication() {
  QCoreApplication::setApplicationVersion(QStringLiteral(BINX_VERSION));
  QGuiApplication::setDesktopFileName(QStringLiteral("binx-deadtime"));
  EnsureTahoma(QString::fromLatin1(kBundledTahoma));
}

StartWindows CreateWindows(UserDialogs& dialogs) {
  StartWindows windows;
  windows.Form1 = std::make_unique<TForm1>(dialogs);
  windows.frmHelp = new TfrmHelp(windows.Form1.get());
  windows.Form1->SetHelpWindow(windows.frmHelp);
  return windows;
}

}  // namespace binx::ui
