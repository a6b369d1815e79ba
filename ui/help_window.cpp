#include "help_window.h"

#include "readable_palette.h"
#include "window_font.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStringList>
#include <QStyle>

namespace {

// Blanks at the ends of lines and doubled inside them are part of the text.
const char* const kHelpLines[] = {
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

}  // namespace

TfrmHelp::TfrmHelp(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmHelp"));
  setWindowTitle(QStringLiteral("Help for Dead Time modification program"));
  // An empty icon of its own, or the window would show its owner's.
  setWindowIcon(QIcon());
  setFont(binx::ui::WindowFont());
  binx::ui::UseReadableDisabledText(*this);
  setFixedSize(452, 433);
  setSizeGripEnabled(false);
  // Closing only hides the window; the program ends with the main window alone.
  setAttribute(Qt::WA_QuitOnClose, false);

  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setGeometry(16, 18, 425, 391);
  Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setReadOnly(true);
  Memo1->setTextInteractionFlags(Qt::NoTextInteraction);
  Memo1->setContextMenuPolicy(Qt::NoContextMenu);
  QStringList lines;
  for (const char* line : kHelpLines) lines << QString::fromLatin1(line);
  Memo1->setPlainText(lines.join(QLatin1Char('\n')));
  Memo1->setEnabled(false);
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
