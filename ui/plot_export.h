#pragma once

#include <QByteArray>
#include <QString>

class QWidget;

namespace binx::ui {

// The widget as it is drawn, at its size in device-independent pixels, as the bytes of a PNG
// or an SVG file (title names the drawing in the SVG); empty when it cannot be drawn. Made in
// memory, so that the file is written as every other save is, whole or not at all.
[[nodiscard]] QByteArray WidgetPng(QWidget& widget);
[[nodiscard]] QByteArray WidgetSvg(QWidget& widget, const QString& title);

}  // namespace binx::ui
