#pragma once

#include "scene_painter.h"

#include "app/overlay_content.h"
#include "app/plot_scene.h"

#include <QPoint>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QAccessibleInterface;

// The counts and, below them, the change per channel, painted from binx::app::BuildPlotScene
// at the widget's size. A rectangle dragged over the counts zooms in; a right click or
// Backspace goes back one zoom; + and - zoom about the centre of the view, the arrow keys pan
// a zoomed view, never past the full one. The read-out of the channel under the pointer and a
// mark's reason on hovering come from the scene's hit data. Two accessible children, the
// counts and the change view, each named, with the view's summary and the read-out as their
// description.
class PlotCanvas : public QWidget {
  Q_OBJECT

 public:
  explicit PlotCanvas(QWidget* parent = nullptr);
  ~PlotCanvas() override;

  // Shows content unzoomed.
  void Show(binx::app::OverlayContent content);
  [[nodiscard]] const binx::app::OverlayContent& Content() const { return Shown; }
  // Both reset the zoom: a view of linear counts means nothing on a logarithmic axis.
  void SetLogCounts(bool logarithmic);
  void SetNormalise(binx::app::Normalise normalise);

  void ResetZoom();
  // False when there was no zoom to leave.
  bool BackOneZoom();
  // The view's width and height times factor about its centre, inside the full view.
  void ZoomAboutCentre(double factor);
  // The view moved by the given shares of its width and height (right and up positive),
  // inside the full view.
  void Pan(double across, double up);
  [[nodiscard]] bool Zoomed() const { return Zoom.Zoomed(); }

  // The scene as painted at the widget's size.
  [[nodiscard]] const binx::app::PlotScene& Scene() const;
  [[nodiscard]] binx::app::SceneOptions Options() const;
  [[nodiscard]] const QString& Readout() const { return ReadoutText; }

  // Accessible names of the two views and their descriptions: what they show, the read-out
  // under the pointer last.
  [[nodiscard]] static QString ViewName(int view);
  [[nodiscard]] QString ViewDescription(int view) const;
  [[nodiscard]] QRect ViewRect(int view) const;
  [[nodiscard]] QAccessibleInterface* ViewInterface(int view);

 signals:
  void readoutChanged(const QString& text);
  void zoomChanged(bool zoomed);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void Stale();
  void ZoomTo(const std::optional<binx::app::PlotView>& view, bool replace);
  void SetReadout(const QString& text);
  void ShowTipAt(const QPoint& position);

  binx::app::OverlayContent Shown;
  bool LogCounts = false;
  binx::app::Normalise Normalised = binx::app::Normalise::None;
  binx::app::PlotZoom Zoom;
  binx::ui::FontMeasure Measure;
  mutable std::optional<binx::app::PlotScene> Built;

  bool Dragging = false;
  QPoint DragFrom;
  QPoint DragTo;
  bool TipShown = false;
  QString ReadoutText;
  std::vector<int> ViewIds;  // the accessible views' ids, made when first asked for
};
