#pragma once

#include <QString>

class QWidget;

namespace binx::ui {

// The widget as it is drawn, at its size in device-independent pixels, as a PNG or an SVG
// file (title names the drawing in the SVG). False when the file cannot be written.
[[nodiscard]] bool SaveWidgetPng(QWidget& widget, const QString& path);
[[nodiscard]] bool SaveWidgetSvg(QWidget& widget, const QString& path, const QString& title);

}  // namespace binx::ui
