#pragma once

#include "count_plot_content.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace binx::app {

struct CurvePoint {
  double X = 0.0;
  double Y = 0.0;

  friend bool operator==(const CurvePoint&, const CurvePoint&) = default;
};

// The channels First .. End - 1 a plot shows.
struct ChannelSpan {
  std::size_t First = 0;
  std::size_t End = 0;
};

// The channels whose spans reach into low .. high, and one more on each side where there is
// one, so that a zoomed curve runs on to the plot's edges; every channel for a step of 0 or a
// range that is not finite.
[[nodiscard]] ChannelSpan ChannelsIn(const ChannelAbscissa& abscissa, double low, double high, std::size_t channels);

// The points a plot columns pixel columns wide draws of a curve over span: every point where
// there are at most four to a column; otherwise each column's first, lowest, highest and
// last, the same line at this width, where laying out and stroking every point of 10^6 would
// take far longer than the eye can tell. positiveOnly leaves out counts of 0 or less (a
// logarithmic axis has no place for them).
[[nodiscard]] std::vector<CurvePoint> CountPoints(const std::vector<std::int32_t>& counts,
                                                  const ChannelAbscissa& abscissa, ChannelSpan span,
                                                  bool positiveOnly, int columns);
// The same for the change per channel, leaving out the channels without a value (NaN).
[[nodiscard]] std::vector<CurvePoint> RatioPoints(const std::vector<double>& ratios, const ChannelAbscissa& abscissa,
                                                  ChannelSpan span, int columns);

}  // namespace binx::app
