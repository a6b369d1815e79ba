#include "readable_palette.h"

#include <QColor>
#include <QPalette>
#include <QWidget>

namespace binx::ui {

void UseReadableDisabledText(QWidget& window) {
  // #6b6b6b on the button face #efefef gives 4.6:1; the usual #6d6d6d just misses 4.5:1.
  const QColor grey(0x6b, 0x6b, 0x6b);
  QPalette palette = window.palette();
  for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(QPalette::Disabled, role, grey);
  }
  window.setPalette(palette);
}

}  // namespace binx::ui
