#pragma once

#include "count_plot_content.h"

#include <string>
#include <string_view>
#include <vector>

namespace binx::app {

// How an axis writes its numbers: up to Digits significant digits (printf's %g), or Digits
// decimals when Fixed.
struct TickFormat {
  bool Fixed = false;
  int Digits = 4;
};

// The channel axis to four significant digits; counts to ten, which write any 32-bit count in
// full, without an exponent; the change per channel to four decimals.
inline constexpr TickFormat kAbscissaTicks{false, 4};
inline constexpr TickFormat kCountTicks{false, 10};
inline constexpr TickFormat kChangeTicks{true, 4};

struct AxisTick {
  double Value = 0.0;
  std::string Label;

  friend bool operator==(const AxisTick&, const AxisTick&) = default;
};

// value as format writes it, separator as its decimal point; "0" for a negative zero.
[[nodiscard]] std::string TickLabel(double value, TickFormat format, std::string_view separator);

// label with group between each three digits of its whole part, counted from its decimal
// point (or its end): "1234567" with "," is "1,234,567", "-12345.5" "-12,345.5"; a label in
// exponent form, or group empty, is returned as it is.
[[nodiscard]] std::string GroupDigits(std::string_view label, std::string_view group);

// What groups a count axis' digits: the locale's thousands separator, or a no-break space
// where that is the decimal point too (a locale's decimal point changed on its own), so that
// "1,000" never reads as one with three decimals.
[[nodiscard]] std::string AxisGroupSeparator(std::string_view decimal, std::string_view thousands);

// The ticks of an axis that shows low .. high of full: full's steps where it shows all of it;
// a zoomed axis takes round ticks for the range it shows, the steps of NiceScale(low, high,
// maxSteps). Every multiple of the step inside low .. high, in rising order; none for a range
// that is not finite or has no width.
[[nodiscard]] std::vector<AxisTick> LinearTicks(const AxisScale& full, double low, double high, int maxSteps,
                                                TickFormat format, std::string_view separator);

// A logarithmic count axis: whole decades, 10^floor(log10(lowest positive count)) ..
// 10^ceil(log10(highest count)), at least one decade; 1 .. 10 without a positive count.
struct DecadeRange {
  double Low = 1.0;
  double High = 10.0;

  friend bool operator==(const DecadeRange&, const DecadeRange&) = default;
};

[[nodiscard]] DecadeRange DecadesOf(double lowestPositive, double highest);

// The powers of ten inside low .. high (both above 0), in rising order, labelled as counts.
[[nodiscard]] std::vector<AxisTick> DecadeTicks(double low, double high, std::string_view separator);

}  // namespace binx::app
