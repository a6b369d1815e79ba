#include "plotted_curve.h"

#include "ui/plot_canvas.h"
#include "ui/scene_painter.h"

#include <QWidget>

#include <cmath>
#include <string>
#include <string_view>
#include <variant>

std::unique_ptr<PlottedCurve> FindPlottedCurve(const QWidget& window, const char* name) {
  const auto* canvas = window.findChild<PlotCanvas*>(QStringLiteral("cnvPlot"));
  if (canvas == nullptr) return nullptr;
  std::string_view which(name);
  const bool saved = which.starts_with("Saved");
  which.remove_prefix(saved ? 5 : 6);
  if (!which.starts_with("Series")) return nullptr;
  which.remove_prefix(6);
  const std::size_t record = which.empty() ? 0 : static_cast<std::size_t>(std::stoul(std::string(which))) - 1;

  const binx::app::OverlayContent& content = canvas->Content();
  const binx::app::PlotScene& scene = canvas->Scene();
  auto curve = std::make_unique<PlottedCurve>();
  curve->Logarithmic = scene.Counts.LogY;
  if (record >= content.Records.size()) {
    if (record > 0) return nullptr;
    curve->Name = saved ? QString::fromStdString(content.SavedLegend) : QStringLiteral("as stored");
    return curve;
  }
  const binx::app::OverlaidRecord& r = content.Records[record];
  const binx::app::CurveStyle& style = saved ? r.Saved : r.Stored;
  curve->Name = QString::fromStdString(saved ? (r.SavedName.empty() ? content.SavedLegend : r.SavedName) : r.StoredName);
  curve->Pen = QPen(binx::ui::ColourOf(style.Colour), style.Width);
  // The curves are the polylines inside the counts' clip; a record's are told apart by style.
  bool inCounts = false;
  for (const binx::app::SceneItem& item : scene.Items) {
    if (std::holds_alternative<binx::app::SceneClip>(item)) {
      inCounts = std::get<binx::app::SceneClip>(item).Rect == scene.CountsFrame;
    } else if (std::holds_alternative<binx::app::SceneUnclip>(item)) {
      inCounts = false;
    } else if (const auto* line = std::get_if<binx::app::ScenePolyline>(&item); inCounts && line != nullptr) {
      if (line->Colour != style.Colour || line->Width != style.Width) continue;
      // Counts are whole numbers: what a pixel turned back into a count may lose, rounding restores.
      const bool whole = scene.CountAxis.Title.find(" / ") == std::string::npos;
      for (const binx::app::ScenePoint& p : line->Points) {
        const double count = scene.Counts.ValueY(p.Y);
        curve->Points.append(QPointF(scene.Counts.ValueX(p.X), whole ? std::round(count) : count));
      }
      break;
    }
  }
  return curve;
}
