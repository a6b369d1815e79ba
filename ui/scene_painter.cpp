#include "scene_painter.h"

#include <QColor>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QString>

#include <algorithm>
#include <type_traits>
#include <variant>

namespace binx::ui {

namespace {

QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QRectF RectOf(const binx::app::SceneRect& r) { return QRectF(QPointF(r.Left, r.Top), QPointF(r.Right, r.Bottom)); }

double Offset(binx::app::TextAlign align, double extent) {
  switch (align) {
    case binx::app::TextAlign::Start: return 0.0;
    case binx::app::TextAlign::Centre: return -extent / 2.0;
    case binx::app::TextAlign::End: return -extent;
  }
  return 0.0;
}

}  // namespace

QColor ColourOf(std::uint32_t rgb) {
  return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>(rgb & 0xFF));
}

QFont FontMeasure::FontOf(const binx::app::SceneFont& font) const {
  QFont f = Base;
  f.setBold(font.Bold);
  if (font.Scale != 1.0) {
    if (f.pixelSize() > 0) {
      f.setPixelSize(std::max(1, qRound(f.pixelSize() * font.Scale)));
    } else {
      f.setPointSizeF(f.pointSizeF() * font.Scale);
    }
  }
  return f;
}

double FontMeasure::Width(std::string_view text, const binx::app::SceneFont& font) const {
  return QFontMetricsF(FontOf(font)).horizontalAdvance(Text(text));
}

double FontMeasure::LineHeight(const binx::app::SceneFont& font) const { return QFontMetricsF(FontOf(font)).height(); }

void PaintScene(QPainter& painter, const binx::app::PlotScene& scene, const FontMeasure& measure, CurveEdges edges) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, edges == CurveEdges::Smooth);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  for (const binx::app::SceneItem& item : scene.Items) {
    std::visit(
        [&](const auto& it) {
          using T = std::decay_t<decltype(it)>;
          if constexpr (std::is_same_v<T, binx::app::SceneFill>) {
            painter.fillRect(RectOf(it.Rect), ColourOf(it.Colour));
          } else if constexpr (std::is_same_v<T, binx::app::SceneFrame>) {
            // Whole pixels on the edges' columns and rows, not smeared over two by smoothing:
            // an aliased rectangle of width w covers the columns left .. left + w.
            const QRect edges(QPoint(qRound(it.Rect.Left), qRound(it.Rect.Top)),
                              QPoint(qRound(it.Rect.Right) - 1, qRound(it.Rect.Bottom) - 1));
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.setPen(QPen(ColourOf(it.Colour), 0.0));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(edges);
            painter.restore();
          } else if constexpr (std::is_same_v<T, binx::app::ScenePolyline>) {
            if (it.Points.empty()) return;
            QPen pen(ColourOf(it.Colour), it.Width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            if (it.Points.size() == 1) {
              painter.drawPoint(QPointF(it.Points.front().X, it.Points.front().Y));
              return;
            }
            // In pieces: stroked whole, a thinned curve of a few thousand points that runs up
            // and down each pixel column is one polygon crossing itself thousands of times,
            // which takes the raster engine seconds to fill; pieces of a few dozen points
            // overlap only at their shared ends, where both are of one colour.
            constexpr std::size_t kPiece = 32;
            QPolygonF line;
            line.reserve(static_cast<qsizetype>(kPiece + 1));
            for (std::size_t first = 0; first + 1 < it.Points.size(); first += kPiece) {
              line.clear();
              const std::size_t end = std::min(it.Points.size(), first + kPiece + 1);
              for (std::size_t i = first; i < end; ++i) line.append(QPointF(it.Points[i].X, it.Points[i].Y));
              painter.drawPolyline(line);
            }
          } else if constexpr (std::is_same_v<T, binx::app::SceneMark>) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(ColourOf(it.Colour));
            painter.drawEllipse(QPointF(it.Centre.X, it.Centre.Y), it.Radius, it.Radius);
          } else if constexpr (std::is_same_v<T, binx::app::SceneText>) {
            const QFont font = measure.FontOf(it.Font);
            const QFontMetricsF metrics(font);
            const QString text = Text(it.Text);
            const double width = metrics.horizontalAdvance(text);
            painter.save();
            painter.setFont(font);
            painter.setPen(ColourOf(it.Colour));
            painter.translate(it.At.X, it.At.Y);
            if (it.Upright) painter.rotate(-90.0);
            painter.drawText(QPointF(Offset(it.Align, width), Offset(it.VAlign, metrics.height()) + metrics.ascent()),
                             text);
            painter.restore();
          } else if constexpr (std::is_same_v<T, binx::app::SceneClip>) {
            // Edges included: the clip reaches to the far side of the last pixel row and column.
            painter.setClipRect(RectOf(it.Rect).adjusted(0.0, 0.0, 1.0, 1.0));
          } else if constexpr (std::is_same_v<T, binx::app::SceneUnclip>) {
            painter.setClipping(false);
          }
        },
        item);
  }
  painter.restore();
}

}  // namespace binx::ui
