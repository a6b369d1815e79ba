#include "window_font.h"

#include <QFile>
#include <QFontDatabase>

namespace binx::ui {

QFont WindowFont() {
  QFont font(QStringLiteral("Tahoma"), 8);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

bool EnsureTahoma(const QString& fontFile) {
  const QString family = QStringLiteral("Tahoma");
  if (QFontDatabase::families().contains(family, Qt::CaseInsensitive)) return true;
  if (QFile::exists(fontFile)) QFontDatabase::addApplicationFont(fontFile);
  return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

}  // namespace binx::ui
