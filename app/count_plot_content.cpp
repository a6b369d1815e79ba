#include "count_plot_content.h"

#include "dead_time_text.h"

#include "core/binx_layout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace binx::app {

namespace {

// nice × 10^exponent as the double nearest to it: a negative power of ten has no exact double,
// and the C libraries' pow differ in the last bit, so the step 0.002 is 2 / 1000, not 2 × pow.
double Decimal(double nice, int exponent) {
  double power = 1.0;
  for (int i = 0; i < std::abs(exponent); ++i) power *= 10.0;
  return exponent < 0 ? nice / power : nice * power;
}

// 1, 2, 5 or 10 times a power of ten, the smallest of them not below x (x > 0).
double RoundUp(double x) {
  const int exponent = static_cast<int>(std::floor(std::log10(x)));
  const double fraction = x / Decimal(1.0, exponent);
  // The quotient of a power of ten can come out a hair above a whole number.
  const double tolerance = 1e-9;
  for (const double nice : {1.0, 2.0, 5.0}) {
    if (fraction <= nice * (1.0 + tolerance)) return Decimal(nice, exponent);
  }
  return Decimal(10.0, exponent);
}

}  // namespace

AxisScale NiceScale(double low, double high, int maxSteps) {
  if (!std::isfinite(low) || !std::isfinite(high)) return {};
  if (low > high) std::swap(low, high);
  if (high == low) {
    // A flat curve keeps its value inside the scale, not on its edge.
    const double half = low == 0.0 ? 0.5 : std::abs(low) * 0.5;
    low -= half;
    high += half;
  }
  const int steps = std::max(maxSteps, 1);
  double step = RoundUp((high - low) / steps);
  // The range rounded outwards to the step can need one step more than the range itself.
  for (;;) {
    const double bottom = std::floor(low / step) * step;
    const double top = std::ceil(high / step) * step;
    if ((top - bottom) / step <= steps + 1e-9) return {bottom, top, step};
    step = RoundUp(step * 1.000001);
  }
}

ChannelAbscissa AbscissaOf(const RecordCounts& counts) {
  const RecordHeader& header = counts.Header;
  if (IsRampType(header.MeasType) && header.PointCount > 0 && std::isfinite(header.RangeStart) &&
      std::isfinite(header.RangeEnd)) {
    const double start = header.RangeStart;
    return {XQuantity::Celsius, start, (static_cast<double>(header.RangeEnd) - start) / header.PointCount};
  }
  return {XQuantity::Seconds, 0.0, counts.Time.Fault == FpFault::None ? counts.Time.Seconds : 0.0};
}

const char* AxisTitle(XQuantity quantity) {
  return quantity == XQuantity::Celsius ? "temperature (°C) at the centre of each channel"
                                        : "time (s) at the centre of each channel";
}

const char* ColumnTitle(XQuantity quantity) {
  return quantity == XQuantity::Celsius ? "temperature (°C)" : "time (s)";
}

std::vector<ChannelMark> MarkChannels(const RecordCounts& counts, std::optional<double> outputDeadTimeSeconds,
                                      std::string_view separator) {
  std::vector<ChannelMark> marks;
  const double t = counts.Time.Seconds;
  if (!outputDeadTimeSeconds || counts.Time.Fault != FpFault::None || t == 0.0 || !std::isfinite(t)) return marks;
  const double tau = *outputDeadTimeSeconds;
  // A corrected record is undone with its own dead time first, as a save does.
  const bool undo = counts.Header.DTenabled == 1;
  const double ownTau = counts.Header.DeadTime;
  for (std::size_t i = 0; i < counts.Stored.size(); ++i) {
    const std::int32_t stored = counts.Stored[i];
    if (stored <= 0) continue;
    double c = stored;
    // rint, not nearbyint: the same ties to even in the default mode, but MinGW's nearbyint is
    // so slow that it made what the plot of 10^6 counts shows take 2.6 times as long there.
    if (undo) c = std::rint(c * t / (c * ownTau + t));
    const double load = c * tau / t;
    const double corrected = c * t / (t - c * tau);
    ChannelMark mark{i, stored, load, ChannelRisk::Fails, {}};
    if (load >= 1.0 || !(corrected > 0.0)) {
      mark.Reason = "count rate × dead time is " + FormatFixed(load, 2, separator) +
                    ", 1 or more: the correction has no finite value";
    } else if (std::rint(corrected) > std::numeric_limits<std::int32_t>::max()) {
      mark.Reason = "the corrected count, " + FormatFixed(std::rint(corrected), 0, separator) +
                    ", is beyond a 32-bit count";
    } else if (load >= NearLoad) {
      mark.Risk = ChannelRisk::Near;
      mark.Reason = "count rate × dead time is " + FormatFixed(load, 2, separator) +
                    ": the correction at least doubles the count";
    } else {
      continue;
    }
    marks.push_back(std::move(mark));
  }
  return marks;
}

std::vector<const ChannelMark*> MarksToDraw(const std::vector<ChannelMark>& marks, std::size_t channels,
                                            int columns) {
  const std::size_t perColumn =
      columns > 0 ? std::max<std::size_t>(1, (channels + static_cast<std::size_t>(columns) - 1) / static_cast<std::size_t>(columns)) : 1;
  std::vector<const ChannelMark*> drawn;
  // Marks come in channel order, so each column's are together; one slot per risk.
  const ChannelMark* best[2] = {nullptr, nullptr};
  std::size_t column = 0;
  const auto flush = [&] {
    for (const ChannelMark*& mark : best) {
      if (mark != nullptr) drawn.push_back(mark);
      mark = nullptr;
    }
  };
  for (const ChannelMark& mark : marks) {
    if (mark.Channel / perColumn != column) {
      flush();
      column = mark.Channel / perColumn;
    }
    const ChannelMark*& slot = best[mark.Risk == ChannelRisk::Fails ? 1 : 0];
    if (slot == nullptr || mark.Load > slot->Load) slot = &mark;
  }
  flush();
  return drawn;
}

std::vector<double> ChangeRatios(const std::vector<std::int32_t>& stored, const std::vector<std::int32_t>& saved) {
  std::vector<double> ratios(stored.size(), std::numeric_limits<double>::quiet_NaN());
  if (saved.size() != stored.size()) return ratios;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    if (stored[i] != 0) ratios[i] = static_cast<double>(saved[i]) / stored[i];
  }
  return ratios;
}

void PlotExtents::Add(const PlotExtents& other) {
  if (other.HasX) {
    XLow = HasX ? std::min(XLow, other.XLow) : other.XLow;
    XHigh = HasX ? std::max(XHigh, other.XHigh) : other.XHigh;
    HasX = true;
  }
  CountLow = std::min(CountLow, other.CountLow);
  CountHigh = std::max(CountHigh, other.CountHigh);
  RatioLow = std::min(RatioLow, other.RatioLow);
  RatioHigh = std::max(RatioHigh, other.RatioHigh);
}

PlotExtents ExtentsOf(const RecordCounts& counts, const ChannelAbscissa& abscissa, const std::vector<double>& change) {
  PlotExtents extents;
  const std::size_t n = counts.Stored.size();
  if (n != 0 && abscissa.Step != 0.0) {
    // The channels' edges, not their centres, bound the curve.
    const double end = abscissa.Origin + static_cast<double>(n) * abscissa.Step;
    extents.HasX = true;
    extents.XLow = std::min(abscissa.Origin, end);
    extents.XHigh = std::max(abscissa.Origin, end);
  }
  for (const std::vector<std::int32_t>* curve : {&counts.Stored, &counts.Saved}) {
    for (const std::int32_t c : *curve) {
      extents.CountLow = std::min<double>(extents.CountLow, c);
      extents.CountHigh = std::max<double>(extents.CountHigh, c);
    }
  }
  for (const double r : change) {
    if (std::isnan(r)) continue;
    extents.RatioLow = std::min(extents.RatioLow, r);
    extents.RatioHigh = std::max(extents.RatioHigh, r);
  }
  return extents;
}

PlotScales ScalesOf(const PlotExtents& extents) {
  PlotScales scales;
  scales.X = extents.HasX ? NiceScale(extents.XLow, extents.XHigh) : NiceScale(0.0, 1.0);
  scales.Count = NiceScale(extents.CountLow, extents.CountHigh);
  double lowRatio = extents.RatioLow;
  double highRatio = extents.RatioHigh;
  // No change at all still shows a scale fine enough for one of 0.1 %.
  if (highRatio - lowRatio < 0.002) {
    lowRatio = std::min(lowRatio, 0.999);
    highRatio = std::max(highRatio, 1.001);
  }
  scales.Change = NiceScale(lowRatio, highRatio, 4);
  return scales;
}

PlotContent MakePlotContent(const RecordCounts& counts, std::optional<double> outputDeadTimeSeconds,
                            std::string_view separator) {
  PlotContent content;
  content.Abscissa = AbscissaOf(counts);
  content.Change = ChangeRatios(counts.Stored, counts.Saved);
  const PlotScales scales = ScalesOf(ExtentsOf(counts, content.Abscissa, content.Change));
  content.XScale = scales.X;
  content.CountScale = scales.Count;
  content.ChangeScale = scales.Change;
  content.Marks = MarkChannels(counts, outputDeadTimeSeconds, separator);
  return content;
}

std::string LargestChangeText(const RecordCounts& counts, std::string_view separator) {
  if (counts.Saved.empty()) return {};
  if (const std::optional<double> largest = LargestChangePercent(counts.Stored, counts.Saved)) {
    return "Largest change: " + FormatFixed(*largest, 3, separator) + " %";
  }
  return "Largest change: none (no count is other than 0)";
}

std::optional<std::size_t> ChannelAt(const ChannelAbscissa& abscissa, double x, std::size_t channels) {
  if (abscissa.Step == 0.0 || !std::isfinite(x) || channels == 0) return std::nullopt;
  const double position = std::floor((x - abscissa.Origin) / abscissa.Step);
  if (!(position >= 0.0) || position >= static_cast<double>(channels)) return std::nullopt;
  return static_cast<std::size_t>(position);
}

std::string ReadoutText(const ChannelAbscissa& abscissa, const RecordCounts& counts, std::size_t channel,
                        std::string_view separator) {
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, abscissa.At(channel), std::chars_format::general, 4);
  std::string x(buffer, end.ptr);
  if (const auto dot = x.find('.'); dot != std::string::npos) x.replace(dot, 1, separator);
  const char* unit = abscissa.Quantity == XQuantity::Celsius ? " °C" : " s";
  const std::string saved = counts.Saved.size() == counts.Stored.size() && channel < counts.Saved.size()
                                ? std::to_string(counts.Saved[channel])
                                : std::string("-");
  return "channel " + std::to_string(channel + 1) + " at " + x + unit + ": stored " +
         std::to_string(counts.Stored.at(channel)) + ", saved " + saved;
}

std::string MarkText(const ChannelMark& mark) {
  return "channel " + std::to_string(mark.Channel + 1) + ": " + std::to_string(mark.Stored) + " counts; " +
         mark.Reason;
}

}  // namespace binx::app
