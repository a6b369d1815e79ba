#include "axis_ticks.h"

#include "dead_time_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace binx::app {

std::string TickLabel(double value, TickFormat format, std::string_view separator) {
  // A tick computed as a multiple of its step can land a hair off zero.
  if (value == 0.0) value = 0.0;
  std::string text;
  if (format.Fixed) {
    text = FormatFixed(value, format.Digits, separator);
    return text;
  }
  // to_chars, unlike printf, does not read the C library's locale.
  char buffer[64];
  const std::to_chars_result written =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, format.Digits);
  text.assign(buffer, written.ptr);
  if (const std::size_t point = text.find('.'); point != std::string::npos) text.replace(point, 1, separator);
  return text;
}

std::string GroupDigits(std::string_view label, std::string_view group) {
  if (group.empty() || label.find_first_of("eE") != std::string_view::npos) return std::string(label);
  const std::size_t first = !label.empty() && (label.front() == '-' || label.front() == '+') ? 1 : 0;
  std::size_t end = first;
  while (end < label.size() && label[end] >= '0' && label[end] <= '9') ++end;
  std::string text(label.substr(0, first));
  for (std::size_t i = first; i < end; ++i) {
    text += label[i];
    const std::size_t left = end - i - 1;
    if (left > 0 && left % 3 == 0) text += group;
  }
  text += label.substr(end);
  return text;
}

std::string AxisGroupSeparator(std::string_view decimal, std::string_view thousands) {
  if (thousands == decimal) return "\u00a0";
  return std::string(thousands);
}

std::vector<AxisTick> LinearTicks(const AxisScale& full, double low, double high, int maxSteps, TickFormat format,
                                  std::string_view separator) {
  std::vector<AxisTick> ticks;
  if (!std::isfinite(low) || !std::isfinite(high) || !(high > low)) return ticks;
  const double step = low == full.Low && high == full.High ? full.Step : NiceScale(low, high, maxSteps).Step;
  if (!(step > 0.0) || !std::isfinite(step)) return ticks;
  // A tick exactly on an edge that division puts a hair outside is still drawn.
  const double slack = step * 1e-9;
  const double first = std::ceil((low - slack) / step);
  const double last = std::floor((high + slack) / step);
  for (double k = first; k <= last; k += 1.0) {
    const double value = k * step;
    ticks.push_back({value, TickLabel(value, format, separator)});
  }
  return ticks;
}

DecadeRange DecadesOf(double lowestPositive, double highest) {
  const double bottom = lowestPositive > 0.0 ? std::pow(10.0, std::floor(std::log10(lowestPositive))) : 1.0;
  const double top = highest > 0.0 ? std::pow(10.0, std::ceil(std::log10(highest))) : 10.0;
  return {bottom, std::max(top, bottom * 10.0)};
}

std::vector<AxisTick> DecadeTicks(double low, double high, std::string_view separator) {
  std::vector<AxisTick> ticks;
  if (!(low > 0.0) || !(high > low) || !std::isfinite(high)) return ticks;
  // Exponents, not repeated multiplication, so that 10^-3 is the nearest double to 0.001.
  const double slack = 1e-9;
  for (double e = std::ceil(std::log10(low) - slack); e <= std::floor(std::log10(high) + slack); e += 1.0) {
    const double value = std::pow(10.0, e);
    ticks.push_back({value, TickLabel(value, kCountTicks, separator)});
  }
  return ticks;
}

}  // namespace binx::app
