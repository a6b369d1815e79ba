#include "curve_points.h"

#include <algorithm>
#include <cmath>

namespace binx::app {

namespace {

template <class T, class Shown>
std::vector<CurvePoint> Thinned(const std::vector<T>& values, const ChannelAbscissa& abscissa, ChannelSpan span,
                                Shown shown, int columns) {
  std::vector<CurvePoint> points;
  const std::size_t end = std::min(span.End, values.size());
  const std::size_t first = std::min(span.First, end);
  const std::size_t n = end - first;
  const auto point = [&](std::size_t i) { return CurvePoint{abscissa.At(i), static_cast<double>(values[i])}; };
  if (columns <= 0 || n <= 4 * static_cast<std::size_t>(columns)) {
    points.reserve(n);
    for (std::size_t i = first; i < end; ++i) {
      if (shown(values[i])) points.push_back(point(i));
    }
    return points;
  }
  const auto width = static_cast<std::size_t>(columns);
  points.reserve(4 * width);
  for (std::size_t column = 0, i = first; column < width; ++column) {
    const std::size_t columnEnd = first + (column + 1) * n / width;
    std::size_t firstShown = columnEnd;
    std::size_t low = columnEnd;
    std::size_t high = columnEnd;
    std::size_t last = columnEnd;
    for (; i < columnEnd; ++i) {
      if (!shown(values[i])) continue;
      if (firstShown == columnEnd) firstShown = low = high = i;
      if (values[i] < values[low]) low = i;
      if (values[i] > values[high]) high = i;
      last = i;
    }
    if (firstShown == columnEnd) continue;
    // In channel order, so that the line runs forwards through the column.
    const std::size_t kept[] = {firstShown, std::min(low, high), std::max(low, high), last};
    std::size_t previous = columnEnd;
    for (const std::size_t k : kept) {
      if (k != previous) points.push_back(point(k));
      previous = k;
    }
  }
  return points;
}

}  // namespace

ChannelSpan ChannelsIn(const ChannelAbscissa& abscissa, double low, double high, std::size_t channels) {
  if (abscissa.Step == 0.0 || !std::isfinite(low) || !std::isfinite(high) || !std::isfinite(abscissa.Step)) {
    return {0, channels};
  }
  // A falling range (RangeEnd below RangeStart) has a negative step: its channels run backwards.
  double a = (low - abscissa.Origin) / abscissa.Step;
  double b = (high - abscissa.Origin) / abscissa.Step;
  if (a > b) std::swap(a, b);
  const double count = static_cast<double>(channels);
  const double from = std::clamp(std::floor(a) - 1.0, 0.0, count);
  const double to = std::clamp(std::floor(b) + 2.0, 0.0, count);
  return {static_cast<std::size_t>(from), static_cast<std::size_t>(to)};
}

std::vector<CurvePoint> CountPoints(const std::vector<std::int32_t>& counts, const ChannelAbscissa& abscissa,
                                    ChannelSpan span, bool positiveOnly, int columns) {
  return Thinned(counts, abscissa, span, [positiveOnly](std::int32_t c) { return !positiveOnly || c > 0; }, columns);
}

std::vector<CurvePoint> RatioPoints(const std::vector<double>& ratios, const ChannelAbscissa& abscissa,
                                    ChannelSpan span, int columns) {
  return Thinned(ratios, abscissa, span, [](double r) { return !std::isnan(r); }, columns);
}

}  // namespace binx::app
