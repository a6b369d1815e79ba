#pragma once

#include "app/overlay_content.h"
#include "app/plot_export.h"
#include "app/plot_scene.h"

#include <QByteArray>
#include <QDialog>
#include <QFont>
#include <QString>

class QSpinBox;

namespace binx::ui {

// An exported picture's size in pixels and its resolution in dots per inch: the plot is laid
// out at Width × Height × 96 / Dpi device-independent pixels and drawn at Dpi / 96 pixels to
// each, so that its text has the same size on paper at any resolution.
struct PlotImageSize {
  int Width = 1800;
  int Height = 1200;
  int Dpi = 300;

  friend bool operator==(const PlotImageSize&, const PlotImageSize&) = default;
};

inline constexpr int kLeastImageSide = 100;
inline constexpr int kMostImageSide = 10000;
inline constexpr int kLeastDpi = 48;
inline constexpr int kMostDpi = 1200;

// The export scene of content (binx::app::BuildExportScene: the title line naming source, the
// legend, the counts and the change view) at size, in base (the window's font) as PNG, its
// resolution stored as dots per metre and source's title as its "Title" text, or as SVG with
// that viewBox, resolution and title; empty when it cannot be drawn. Made in memory, so that
// the file is written as every other save is, whole or not at all.
[[nodiscard]] QByteArray PlotPng(const binx::app::OverlayContent& content, binx::app::SceneOptions options,
                                 const binx::app::ExportSource& source, const QFont& base, PlotImageSize size);
[[nodiscard]] QByteArray PlotSvg(const binx::app::OverlayContent& content, binx::app::SceneOptions options,
                                 const binx::app::ExportSource& source, const QFont& base, PlotImageSize size);

// Asks for an export's width, height and resolution, starting from size.
class PlotSizeDialog : public QDialog {
  Q_OBJECT

 public:
  PlotSizeDialog(PlotImageSize size, QWidget* parent);
  [[nodiscard]] PlotImageSize Size() const;

 private:
  QSpinBox* spnWidth = nullptr;
  QSpinBox* spnHeight = nullptr;
  QSpinBox* spnDpi = nullptr;
};

}  // namespace binx::ui
