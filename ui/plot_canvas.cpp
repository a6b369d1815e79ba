#include "plot_canvas.h"

#include "text_conversion.h"

#include "app/axis_ticks.h"
#include "app/count_plot_content.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QColor>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSize>
#include <QPalette>
#include <QPen>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QToolTip>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int kViews = 2;  // the counts, the change per channel
// As low as the counts' and the change view's least heights; narrow, so that the window fits
// beside its owner on a small screen.
constexpr QSize kLeastSize(120, 370);

binx::app::ScenePoint At(const QPoint& p) { return {static_cast<double>(p.x()), static_cast<double>(p.y())}; }

std::uint32_t Rgb(const QColor& colour) { return static_cast<std::uint32_t>(colour.rgb()) & 0xFFFFFFu; }

std::string Separator(QString (QLocale::*which)() const) { return binx::ui::ToUtf8((QLocale::system().*which)()); }

// One of the two views inside the canvas: no widget of its own, so an interface of its own.
class PlotViewAccessible final : public QAccessibleInterface {
 public:
  PlotViewAccessible(PlotCanvas* canvas, int view) : Canvas(canvas), View(view) {}

  [[nodiscard]] bool isValid() const override { return !Canvas.isNull(); }
  [[nodiscard]] QObject* object() const override { return nullptr; }
  [[nodiscard]] QWindow* window() const override {
    return Canvas.isNull() ? nullptr : Canvas->window()->windowHandle();
  }
  [[nodiscard]] QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  [[nodiscard]] QAccessibleInterface* parent() const override {
    return Canvas.isNull() ? nullptr : QAccessible::queryAccessibleInterface(Canvas.data());
  }
  [[nodiscard]] QAccessibleInterface* child(int) const override { return nullptr; }
  [[nodiscard]] int childCount() const override { return 0; }
  [[nodiscard]] int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  [[nodiscard]] QString text(QAccessible::Text which) const override {
    if (Canvas.isNull()) return {};
    if (which == QAccessible::Name) return PlotCanvas::ViewName(View);
    if (which == QAccessible::Description) return Canvas->ViewDescription(View);
    return {};
  }
  void setText(QAccessible::Text, const QString&) override {}
  [[nodiscard]] QRect rect() const override {
    if (Canvas.isNull()) return {};
    const QRect local = Canvas->ViewRect(View);
    return QRect(Canvas->mapToGlobal(local.topLeft()), local.size());
  }
  [[nodiscard]] QAccessible::Role role() const override { return QAccessible::Chart; }
  [[nodiscard]] QAccessible::State state() const override {
    QAccessible::State state;
    state.invisible = Canvas.isNull() || Canvas->ViewRect(View).isEmpty();
    state.readOnly = true;
    return state;
  }

 private:
  QPointer<PlotCanvas> Canvas;
  int View = 0;
};

class PlotCanvasAccessible final : public QAccessibleWidget {
 public:
  explicit PlotCanvasAccessible(PlotCanvas* canvas) : QAccessibleWidget(canvas, QAccessible::Graphic) {}

  [[nodiscard]] int childCount() const override { return kViews; }
  [[nodiscard]] QAccessibleInterface* child(int index) const override {
    return index >= 0 && index < kViews ? Canvas()->ViewInterface(index) : nullptr;
  }
  [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override {
    for (int i = 0; i < kViews; ++i) {
      if (Canvas()->ViewInterface(i) == child) return i;
    }
    return -1;
  }
  [[nodiscard]] QAccessibleInterface* childAt(int x, int y) const override {
    const QPoint local = Canvas()->mapFromGlobal(QPoint(x, y));
    for (int i = 0; i < kViews; ++i) {
      if (Canvas()->ViewRect(i).contains(local)) return Canvas()->ViewInterface(i);
    }
    return nullptr;
  }

 private:
  [[nodiscard]] PlotCanvas* Canvas() const { return static_cast<PlotCanvas*>(widget()); }
};

QAccessibleInterface* AccessibleCanvas(const QString& className, QObject* object) {
  if (className != QLatin1String("PlotCanvas") || !object->isWidgetType()) return nullptr;
  return new PlotCanvasAccessible(static_cast<PlotCanvas*>(object));
}

}  // namespace

PlotCanvas::PlotCanvas(QWidget* parent) : QWidget(parent), Measure(font()) {
  static const bool factory = (QAccessible::installFactory(AccessibleCanvas), true);
  (void)factory;
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(kLeastSize);
}

PlotCanvas::~PlotCanvas() {
  for (const int id : ViewIds) QAccessible::deleteAccessibleInterface(static_cast<QAccessible::Id>(id));
}

QAccessibleInterface* PlotCanvas::ViewInterface(int view) {
  if (ViewIds.empty()) {
    for (int i = 0; i < kViews; ++i) {
      auto* face = new PlotViewAccessible(this, i);
      ViewIds.push_back(static_cast<int>(QAccessible::registerAccessibleInterface(face)));
    }
  }
  return QAccessible::accessibleInterface(static_cast<QAccessible::Id>(ViewIds.at(static_cast<std::size_t>(view))));
}

QString PlotCanvas::ViewName(int view) {
  return view == 0 ? QStringLiteral("Counts per channel") : QStringLiteral("Change per channel, saved / stored");
}

QString PlotCanvas::ViewDescription(int view) const {
  const binx::app::PlotScene& scene = Scene();
  const std::string decimal = Separator(&QLocale::decimalPoint);
  const auto range = [&decimal](const binx::app::SceneAxis& axis, binx::app::TickFormat format) {
    return binx::ui::FromUtf8(axis.Title + " from " + binx::app::TickLabel(axis.Low, format, decimal) + " to " +
                              binx::app::TickLabel(axis.High, format, decimal));
  };
  QString text;
  if (view == 0) {
    if (!scene.XAxis.Shown) return QStringLiteral("Nothing plotted.");
    QStringList names;
    for (const binx::app::SceneLegendEntry& entry : scene.Legend) names << binx::ui::FromUtf8(entry.Name);
    text = range(scene.XAxis, binx::app::kAbscissaTicks) + QStringLiteral("; ") +
           range(scene.CountAxis, binx::app::kCountTicks) + QStringLiteral(". ") + names.join(QStringLiteral(", ")) +
           QStringLiteral(".");
  } else {
    if (!scene.ChangeAxis.Shown) return QStringLiteral("No saved counts to compare.");
    text = range(scene.ChangeAxis, binx::app::kChangeTicks) + QStringLiteral(".");
    if (!Shown.Records.empty()) {
      const std::string largest = binx::app::LargestChangeText(Shown.Records.front().Counts, decimal);
      if (!largest.empty()) text += QStringLiteral(" ") + binx::ui::FromUtf8(largest) + QStringLiteral(".");
    }
  }
  if (!ReadoutText.isEmpty()) text += QStringLiteral(" Under the pointer: ") + ReadoutText;
  return text;
}

QRect PlotCanvas::ViewRect(int view) const {
  const binx::app::SceneRect& frame = view == 0 ? Scene().CountsFrame : Scene().ChangeFrame;
  if (frame.Empty()) return {};
  return QRectF(QPointF(frame.Left, frame.Top), QPointF(frame.Right, frame.Bottom)).toAlignedRect();
}

void PlotCanvas::Show(binx::app::OverlayContent content) {
  Shown = std::move(content);
  setMinimumSize(kLeastSize);
  Zoom.Reset();
  Dragging = false;
  SetReadout(QString());
  Stale();
  emit zoomChanged(false);
}

void PlotCanvas::SetLogCounts(bool logarithmic) {
  LogCounts = logarithmic;
  Zoom.Reset();
  Stale();
  emit zoomChanged(false);
}

void PlotCanvas::SetNormalise(binx::app::Normalise normalise) {
  Normalised = normalise;
  Zoom.Reset();
  Stale();
  emit zoomChanged(false);
}

void PlotCanvas::ResetZoom() {
  Zoom.Reset();
  Stale();
  emit zoomChanged(false);
}

bool PlotCanvas::BackOneZoom() {
  if (!Zoom.Back()) return false;
  Stale();
  emit zoomChanged(Zoom.Zoomed());
  return true;
}

void PlotCanvas::ZoomTo(const std::optional<binx::app::PlotView>& view, bool replace) {
  if (!view) return;
  const binx::app::PlotView full = Scene().FullView;
  if (*view == full) {
    Zoom.Reset();
  } else {
    if (replace) Zoom.Back();
    Zoom.Push(*view);
  }
  Stale();
  emit zoomChanged(Zoom.Zoomed());
}

namespace {

struct PixelSpan {
  double Low = 0.0;
  double High = 0.0;
  friend bool operator==(const PixelSpan&, const PixelSpan&) = default;
};

// The view of the pixels x across and y down mapping's frame; a span that is the full view's
// takes its values as they are, not as pixels turned back into values, so that a view widened
// to the full one is the full one.
binx::app::PlotView ViewOfPixels(const binx::app::FrameMapping& mapping, PixelSpan x, PixelSpan y,
                                 const binx::app::PlotView& full, PixelSpan fullX, PixelSpan fullY) {
  binx::app::PlotView view{mapping.ValueX(x.Low), mapping.ValueX(x.High), mapping.ValueY(y.High),
                           mapping.ValueY(y.Low)};
  if (x == fullX) {
    view.XLow = full.XLow;
    view.XHigh = full.XHigh;
  }
  if (y == fullY) {
    view.YLow = full.YLow;
    view.YHigh = full.YHigh;
  }
  return view;
}

// span moved, not squeezed, to lie inside limit; cut to limit where it is as wide or wider
// (to a thousandth of a pixel, what a view turned into pixels and back may lose).
PixelSpan Inside(PixelSpan span, PixelSpan limit) {
  if (span.High - span.Low >= limit.High - limit.Low - 1e-3) return limit;
  if (span.Low < limit.Low) span = {limit.Low, limit.Low + (span.High - span.Low)};
  if (span.High > limit.High) span = {limit.High - (span.High - span.Low), limit.High};
  return span;
}

}  // namespace

// Worked in the frame's pixels, so that a logarithmic axis zooms and pans by equal shares of
// its decades; the full view's pixels bound the result, so that no key reaches below a time
// or count of 0 where the full view does not.
void PlotCanvas::ZoomAboutCentre(double factor) {
  const binx::app::PlotScene& scene = Scene();
  if (scene.CountsFrame.Empty() || !(factor > 0.0)) return;
  const binx::app::FrameMapping& m = scene.Counts;
  const binx::app::SceneRect& f = m.Frame;
  const double cx = (f.Left + f.Right) / 2.0;
  const double cy = (f.Top + f.Bottom) / 2.0;
  const PixelSpan xs{cx - f.Width() * factor / 2.0, cx + f.Width() * factor / 2.0};
  const PixelSpan ys{cy - f.Height() * factor / 2.0, cy + f.Height() * factor / 2.0};
  const binx::app::PlotView full = scene.FullView;
  const PixelSpan fullX{m.PixelX(full.XLow), m.PixelX(full.XHigh)};
  const PixelSpan fullY{m.PixelY(full.YHigh), m.PixelY(full.YLow)};
  // Narrower than this, an axis' labels would no longer tell its ticks apart.
  const binx::app::PlotView view = ViewOfPixels(m, Inside(xs, fullX), Inside(ys, fullY), full, fullX, fullY);
  if (factor < 1.0 && (view.XHigh - view.XLow) < (full.XHigh - full.XLow) * 1e-6) return;
  ZoomTo(view, false);
}

void PlotCanvas::Pan(double across, double up) {
  if (!Zoom.Zoomed()) return;
  const binx::app::PlotScene& scene = Scene();
  if (scene.CountsFrame.Empty()) return;
  const binx::app::FrameMapping& m = scene.Counts;
  const binx::app::SceneRect& f = m.Frame;
  const double dx = across * f.Width();
  const double dy = -up * f.Height();
  const binx::app::PlotView full = scene.FullView;
  const PixelSpan fullX{m.PixelX(full.XLow), m.PixelX(full.XHigh)};
  const PixelSpan fullY{m.PixelY(full.YHigh), m.PixelY(full.YLow)};
  ZoomTo(ViewOfPixels(m, Inside({f.Left + dx, f.Right + dx}, fullX), Inside({f.Top + dy, f.Bottom + dy}, fullY), full,
                      fullX, fullY),
         true);
}

binx::app::SceneOptions PlotCanvas::Options() const {
  binx::app::SceneOptions options;
  options.Width = width();
  options.Height = height();
  options.LogCounts = LogCounts;
  options.Normalised = Normalised;
  options.Zoom = Zoom.Current();
  options.Decimal = Separator(&QLocale::decimalPoint);
  options.Group = Separator(&QLocale::groupSeparator);
  options.Palette.Background = Rgb(palette().color(QPalette::Base));
  options.Palette.Text = Rgb(palette().color(QPalette::Text));
  return options;
}

const binx::app::PlotScene& PlotCanvas::Scene() const {
  if (!Built) Built = binx::app::BuildPlotScene(Shown, Options(), Measure);
  return *Built;
}

void PlotCanvas::Stale() {
  Built.reset();
  update();
}

void PlotCanvas::paintEvent(QPaintEvent*) {
  // A legend that needs more room than the height given makes the scene taller: the canvas
  // asks its layout for that height rather than cut the change view off. The layout may
  // resize it at once, which lays the scene out anew: it is taken only after.
  if (const double needed = Scene().Height; needed > height() + 0.5) {
    setMinimumHeight(static_cast<int>(std::ceil(needed)));
  }
  const binx::app::PlotScene& scene = Scene();
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Base));
  // Smoothed, a curve of 10^5 counts thinned to a few thousand points took some 120 ms to draw
  // here, as long as a replot may take in all; the exports smooth theirs.
  binx::ui::PaintScene(painter, scene, Measure, binx::ui::CurveEdges::Pixels);
  if (Dragging && !scene.CountsFrame.Empty()) {
    const binx::app::SceneRect& f = scene.CountsFrame;
    const QRectF frame(QPointF(f.Left, f.Top), QPointF(f.Right, f.Bottom));
    const QRectF band = QRectF(QPointF(DragFrom), QPointF(DragTo)).normalized().intersected(frame);
    QColor fill = palette().color(QPalette::Highlight);
    fill.setAlpha(60);
    painter.fillRect(band, fill);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 1.0, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(band);
  }
  if (hasFocus()) {
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = rect().adjusted(1, 1, -1, -1);
    option.backgroundColor = palette().color(QPalette::Base);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
  }
}

void PlotCanvas::resizeEvent(QResizeEvent* event) {
  Built.reset();
  QWidget::resizeEvent(event);
}

void PlotCanvas::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) Measure = binx::ui::FontMeasure(font());
  if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange ||
      event->type() == QEvent::LocaleChange) {
    Stale();
  }
  QWidget::changeEvent(event);
}

void PlotCanvas::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (event->button() == Qt::LeftButton && Scene().CountsFrame.Contains(at.x(), at.y())) {
    Dragging = true;
    DragFrom = at;
    DragTo = at;
    update();
  } else if (event->button() == Qt::RightButton) {
    Dragging = false;
    BackOneZoom();
  }
  QWidget::mousePressEvent(event);
}

void PlotCanvas::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (Dragging) {
    DragTo = at;
    update();
  }
  SetReadout(binx::ui::FromUtf8(binx::app::SceneReadout(Shown, Scene(), At(at), Separator(&QLocale::decimalPoint))));
  ShowTipAt(at);
  QWidget::mouseMoveEvent(event);
}

void PlotCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && Dragging) {
    Dragging = false;
    DragTo = event->position().toPoint();
    // A band too small to mean a range is a click.
    ZoomTo(binx::app::BandView(Scene().Counts, At(DragFrom), At(DragTo)), false);
    update();
  }
  QWidget::mouseReleaseEvent(event);
}

void PlotCanvas::leaveEvent(QEvent* event) {
  SetReadout(QString());
  if (TipShown) QToolTip::hideText();
  TipShown = false;
  QWidget::leaveEvent(event);
}

void PlotCanvas::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  if (modifiers != Qt::NoModifier && modifiers != Qt::ShiftModifier) {
    QWidget::keyPressEvent(event);
    return;
  }
  constexpr double kStep = 0.1;  // of the view, for each arrow key
  switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal: ZoomAboutCentre(0.5); break;
    case Qt::Key_Minus: ZoomAboutCentre(2.0); break;
    case Qt::Key_Left: Pan(-kStep, 0.0); break;
    case Qt::Key_Right: Pan(kStep, 0.0); break;
    case Qt::Key_Up: Pan(0.0, kStep); break;
    case Qt::Key_Down: Pan(0.0, -kStep); break;
    case Qt::Key_Backspace: BackOneZoom(); break;
    default: QWidget::keyPressEvent(event); return;
  }
  event->accept();
}

void PlotCanvas::focusInEvent(QFocusEvent* event) {
  update();
  QWidget::focusInEvent(event);
}

void PlotCanvas::focusOutEvent(QFocusEvent* event) {
  update();
  QWidget::focusOutEvent(event);
}

void PlotCanvas::SetReadout(const QString& text) {
  if (text == ReadoutText) return;
  ReadoutText = text;
  emit readoutChanged(text);
  if (!ViewIds.empty()) {
    for (int i = 0; i < kViews; ++i) {
      QAccessibleEvent changed(ViewInterface(i), QAccessible::DescriptionChanged);
      QAccessible::updateAccessibility(&changed);
    }
  }
}

void PlotCanvas::ShowTipAt(const QPoint& position) {
  const std::optional<binx::app::SceneMarkHit> hit = binx::app::MarkNear(Scene(), At(position));
  if (!hit) {
    if (TipShown) QToolTip::hideText();
    TipShown = false;
    return;
  }
  QToolTip::showText(mapToGlobal(position), binx::ui::FromUtf8(binx::app::MarkTip(Shown, *hit)), this);
  TipShown = true;
}
