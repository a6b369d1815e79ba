#pragma once

#include <QList>
#include <QPen>
#include <QPointF>
#include <QString>

#include <memory>

class QWidget;

// A curve of the records plot as it is painted: its points read back from the pixels of the
// plot's scene into channel centres and counts, its name and its pen. The suites that check
// what the records window plots ask for it by the names the curves have always had in them.
class PlottedCurve {
 public:
  [[nodiscard]] const QList<QPointF>& points() const { return Points; }
  [[nodiscard]] qsizetype count() const { return Points.size(); }
  [[nodiscard]] const QString& name() const { return Name; }
  [[nodiscard]] const QPen& pen() const { return Pen; }
  // The count axis it is drawn on is logarithmic.
  [[nodiscard]] bool logarithmic() const { return Logarithmic; }

  QList<QPointF> Points;
  QString Name;
  QPen Pen;
  bool Logarithmic = false;
};

// In the CountPlot inside window: "StoredSeries" and "SavedSeries" the current record's
// curves (there, empty, when nothing is plotted), "StoredSeries2", "SavedSeries2" … those of
// the further overlaid records; nullptr for a record not plotted.
[[nodiscard]] std::unique_ptr<PlottedCurve> FindPlottedCurve(const QWidget& window, const char* name);
