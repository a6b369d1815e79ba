#include "plot_scene.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace binx::app {

double FrameMapping::PixelX(double x) const {
  const double span = View.XHigh - View.XLow;
  return span == 0.0 ? Frame.Left : Frame.Left + (x - View.XLow) / span * Frame.Width();
}

double FrameMapping::PixelY(double y) const {
  const double low = LogY ? std::log10(View.YLow) : View.YLow;
  const double high = LogY ? std::log10(View.YHigh) : View.YHigh;
  const double value = LogY ? std::log10(y) : y;
  return high == low ? Frame.Bottom : Frame.Bottom - (value - low) / (high - low) * Frame.Height();
}

double FrameMapping::ValueX(double pixel) const {
  const double width = Frame.Width();
  return width == 0.0 ? View.XLow : View.XLow + (pixel - Frame.Left) / width * (View.XHigh - View.XLow);
}

double FrameMapping::ValueY(double pixel) const {
  const double low = LogY ? std::log10(View.YLow) : View.YLow;
  const double high = LogY ? std::log10(View.YHigh) : View.YHigh;
  const double height = Frame.Height();
  const double value = height == 0.0 ? low : low + (Frame.Bottom - pixel) / height * (high - low);
  return LogY ? std::pow(10.0, value) : value;
}

bool PlotZoom::Back() {
  if (Views.empty()) return false;
  Views.pop_back();
  return true;
}

std::optional<PlotView> PlotZoom::Current() const {
  if (Views.empty()) return std::nullopt;
  return Views.back();
}

std::optional<PlotView> BandView(const FrameMapping& mapping, ScenePoint from, ScenePoint to, double leastBand) {
  const SceneRect& frame = mapping.Frame;
  const auto clampX = [&frame](double x) { return std::clamp(x, frame.Left, std::max(frame.Left, frame.Right)); };
  const auto clampY = [&frame](double y) { return std::clamp(y, frame.Top, std::max(frame.Top, frame.Bottom)); };
  const double left = clampX(std::min(from.X, to.X));
  const double right = clampX(std::max(from.X, to.X));
  const double top = clampY(std::min(from.Y, to.Y));
  const double bottom = clampY(std::max(from.Y, to.Y));
  if (right - left < leastBand || bottom - top < leastBand) return std::nullopt;
  return PlotView{mapping.ValueX(left), mapping.ValueX(right), mapping.ValueY(bottom), mapping.ValueY(top)};
}

std::string ExportTitle(const ExportSource& source) {
  const std::string name = std::filesystem::path(source.FileName).filename().string();
  return name + ", record " + std::to_string(source.Record) + ", " + OutputSettingsText(source);
}

std::optional<SceneMarkHit> MarkNear(const PlotScene& scene, ScenePoint at, double reach) {
  std::optional<SceneMarkHit> nearest;
  double best = reach * reach;
  for (const SceneMarkHit& mark : scene.Marks) {
    const double dx = mark.Centre.X - at.X;
    const double dy = mark.Centre.Y - at.Y;
    const double distance = dx * dx + dy * dy;
    if (distance <= best) {
      nearest = mark;
      best = distance;
    }
  }
  return nearest;
}

std::string MarkTip(const OverlayContent& content, const SceneMarkHit& hit) {
  if (hit.Record >= content.Records.size()) return {};
  const std::vector<ChannelMark>& marks = content.Records[hit.Record].Content.Marks;
  if (hit.Mark >= marks.size()) return {};
  return OverlayMarkText(content, hit.Record, marks[hit.Mark]);
}

std::string SceneReadout(const OverlayContent& content, const PlotScene& scene, ScenePoint at,
                         std::string_view decimal) {
  for (const FrameMapping* mapping : {&scene.Counts, &scene.Change}) {
    if (!mapping->Frame.Empty() && mapping->Frame.Contains(at.X, at.Y)) {
      return OverlayReadout(content, mapping->ValueX(at.X), decimal);
    }
  }
  return {};
}

}  // namespace binx::app
