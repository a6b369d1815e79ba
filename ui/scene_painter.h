#pragma once

#include "app/plot_scene.h"

#include <QColor>
#include <QFont>

#include <cstdint>
#include <string_view>
#include <utility>

class QPainter;

namespace binx::ui {

// The scene's text measured in base (the window's font, or an export's), at scale 1 of the
// painter that draws it: the same font the painter is given, so that what the scene lays out
// fits what is drawn.
class FontMeasure final : public binx::app::TextMeasure {
 public:
  explicit FontMeasure(QFont base) : Base(std::move(base)) {}
  [[nodiscard]] double Width(std::string_view text, const binx::app::SceneFont& font) const override;
  [[nodiscard]] double LineHeight(const binx::app::SceneFont& font) const override;
  [[nodiscard]] QFont FontOf(const binx::app::SceneFont& font) const;

 private:
  QFont Base;
};

// How the curves and marks are drawn: smoothed at their edges, or on whole pixels, which a
// screen redraws some ten times faster for a curve of 10^5 counts.
enum class CurveEdges { Smooth, Pixels };

// Walks scene's items in order into painter, in device-independent pixels (the painter's
// transform scales them to its device), texts smoothed in measure's fonts. Decides nothing.
void PaintScene(QPainter& painter, const binx::app::PlotScene& scene, const FontMeasure& measure, CurveEdges edges);

[[nodiscard]] QColor ColourOf(std::uint32_t rgb);

}  // namespace binx::ui
