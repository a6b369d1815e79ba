#pragma once

#include <QFont>
#include <QString>

namespace binx::ui {

// The font of both windows and of every control in them: Tahoma, 8 points.
[[nodiscard]] QFont WindowFont();

// Where no Tahoma is installed, makes the metric-compatible free Tahoma at fontFile known to
// the program, when that file exists. Returns whether a family named Tahoma is available.
bool EnsureTahoma(const QString& fontFile);

// The free Tahoma that Debian's fonts-wine ships outside fontconfig's paths.
inline constexpr const char* kBundledTahoma = "/usr/share/wine/fonts/tahoma.ttf";

}  // namespace binx::ui
