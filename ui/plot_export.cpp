#include "plot_export.h"

#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <QWidget>

namespace binx::ui {

bool SaveWidgetPng(QWidget& widget, const QString& path) {
  // At scale 1, not the screen's: the file has the plot's size whatever screen drew it.
  QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    widget.render(&painter);
  }
  return image.save(path, "PNG");
}

bool SaveWidgetSvg(QWidget& widget, const QString& path, const QString& title) {
  QSvgGenerator svg;
  svg.setFileName(path);
  svg.setSize(widget.size());
  svg.setViewBox(QRect(QPoint(0, 0), widget.size()));
  svg.setTitle(title);
  QPainter painter;
  if (!painter.begin(&svg)) return false;
  widget.render(&painter);
  return painter.end();
}

}  // namespace binx::ui
