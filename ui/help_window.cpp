#include "help_window.h"

#include "readable_palette.h"
#include "window_font.h"

#include "app/help_window_content.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStringList>
#include <QStyle>

TfrmHelp::TfrmHelp(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  const binx::app::WindowEntry& window = binx::app::HelpWindow();
  setObjectName(QString::fromLatin1(window.Name));
  setWindowTitle(QString::fromLatin1(window.Caption));
  // An empty icon of its own, or the window would show its owner's.
  setWindowIcon(QIcon());
  setFont(binx::ui::WindowFont());
  binx::ui::UseReadableDisabledText(*this);
  setFixedSize(window.ClientWidth, window.ClientHeight);
  setSizeGripEnabled(false);
  // Closing only hides the window; the program ends with the main window alone.
  setAttribute(Qt::WA_QuitOnClose, false);

  const binx::app::ControlEntry& memo = binx::app::HelpMemo();
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QString::fromLatin1(memo.Name));
  Memo1->setGeometry(memo.Left, memo.Top, memo.Width, memo.Height);
  Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setReadOnly(true);
  Memo1->setTextInteractionFlags(Qt::NoTextInteraction);
  Memo1->setContextMenuPolicy(Qt::NoContextMenu);
  QStringList lines;
  for (const char* line : binx::app::HelpLines()) lines << QString::fromLatin1(line);
  Memo1->setPlainText(lines.join(QLatin1Char('\n')));
  Memo1->setEnabled(memo.EnabledAtStart);
}

void TfrmHelp::ShowInFront() {
  if (!ShownBefore) {
    const QScreen* screen = parentWidget() != nullptr ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
    ShownBefore = true;
  }
  // A minimised window is brought back, not left in the task bar.
  setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
}
