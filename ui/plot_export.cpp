#include "plot_export.h"

#include "scene_painter.h"
#include "text_conversion.h"

#include <QBuffer>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSpinBox>
#include <QSvgGenerator>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace binx::ui {

namespace {

// The export's font in device-independent pixels: a size in points would be taken at the
// device's resolution (an SVG's, a PNG's), on top of the painter's scale.
QFont PixelFont(QFont font) {
  if (font.pixelSize() <= 0) font.setPixelSize(std::max(1, qRound(font.pointSizeF() * 96.0 / 72.0)));
  return font;
}

// The export scene laid out to fill size, and the scale from its pixels to the picture's.
struct LaidOut {
  binx::app::PlotScene Scene;
  double Scale = 1.0;
};

LaidOut LayOut(const binx::app::OverlayContent& content, binx::app::SceneOptions options,
               const binx::app::ExportSource& source, const FontMeasure& measure, PlotImageSize size) {
  const double scale = size.Dpi / 96.0;
  options.Width = size.Width / scale;
  options.Height = size.Height / scale;
  options.Zoom.reset();
  binx::app::PlotScene scene = binx::app::BuildExportScene(content, options, source, measure);
  // A legend that needs more than the height asked for: laid out larger in the same
  // proportions and drawn smaller, so that the picture keeps its size and nothing is cut.
  if (scene.Height > options.Height + 0.5) {
    const double grow = scene.Height / options.Height;
    options.Width *= grow;
    options.Height *= grow;
    scene = binx::app::BuildExportScene(content, options, source, measure);
  }
  const double fit = std::min(size.Width / std::max(scene.Width, 1.0), size.Height / std::max(scene.Height, 1.0));
  return {std::move(scene), fit};
}

bool Paint(QPaintDevice& device, const LaidOut& laid, const FontMeasure& measure, CurveEdges edges) {
  QPainter painter;
  if (!painter.begin(&device)) return false;
  painter.scale(laid.Scale, laid.Scale);
  PaintScene(painter, laid.Scene, measure, edges);
  return painter.end();
}

}  // namespace

QByteArray PlotPng(const binx::app::OverlayContent& content, binx::app::SceneOptions options,
                   const binx::app::ExportSource& source, const QFont& base, PlotImageSize size) {
  const FontMeasure measure(PixelFont(base));
  const QColor background = ColourOf(options.Palette.Background);
  const LaidOut laid = LayOut(content, std::move(options), source, measure, size);
  QImage image(size.Width, size.Height, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return {};
  image.fill(background);
  // From 200 dpi on, a pixel is too small for a curve's stepped edge to show, and smoothing a
  // curve of 10^5 counts at 1800 × 1200 pixels took 2.7 s.
  if (!Paint(image, laid, measure, size.Dpi >= 200 ? CurveEdges::Pixels : CurveEdges::Smooth)) return {};
  // Set after drawing: the painter would otherwise take the fonts at this resolution as well.
  const int dotsPerMetre = qRound(size.Dpi / 0.0254);
  image.setDotsPerMeterX(dotsPerMetre);
  image.setDotsPerMeterY(dotsPerMetre);
  image.setText(QStringLiteral("Title"), FromUtf8(binx::app::ExportTitle(source)));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return {};
  return bytes;
}

QByteArray PlotSvg(const binx::app::OverlayContent& content, binx::app::SceneOptions options,
                   const binx::app::ExportSource& source, const QFont& base, PlotImageSize size) {
  const FontMeasure measure(PixelFont(base));
  const LaidOut laid = LayOut(content, std::move(options), source, measure, size);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly)) return {};
  QSvgGenerator svg;
  svg.setOutputDevice(&buffer);
  svg.setSize(QSize(size.Width, size.Height));
  svg.setViewBox(QRect(0, 0, size.Width, size.Height));
  svg.setResolution(size.Dpi);
  svg.setTitle(FromUtf8(binx::app::ExportTitle(source)));
  if (!Paint(svg, laid, measure, CurveEdges::Smooth)) return {};
  return bytes;
}

PlotSizeDialog::PlotSizeDialog(PlotImageSize size, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("dlgPlotSize"));
  setWindowTitle(QStringLiteral("Save plot"));
  const auto spin = [this](const char* name, int low, int high, int value, const char* suffix) {
    auto* box = new QSpinBox(this);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(low, high);
    box->setValue(value);
    box->setSuffix(QString::fromUtf8(suffix));
    return box;
  };
  spnWidth = spin("spnWidth", kLeastImageSide, kMostImageSide, size.Width, " px");
  spnHeight = spin("spnHeight", kLeastImageSide, kMostImageSide, size.Height, " px");
  spnDpi = spin("spnDpi", kLeastDpi, kMostDpi, size.Dpi, " dpi");
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("&Width:"), spnWidth);
  form->addRow(QStringLiteral("&Height:"), spnHeight);
  form->addRow(QStringLiteral("&Resolution:"), spnDpi);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName(QStringLiteral("btnsPlotSize"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

PlotImageSize PlotSizeDialog::Size() const { return {spnWidth->value(), spnHeight->value(), spnDpi->value()}; }

}  // namespace binx::ui
