#pragma once

#include "core/extended_float.h"

#include <string>
#include <string_view>

namespace binx::app {

// value rendered as printf's "%.Nf" would render it (exact value, ties to even), whatever
// the C locale says, with separator in place of the full stop.
[[nodiscard]] std::string FormatFixed(double value, int decimals, std::string_view separator);

// A stored dead time (seconds) as the nanoseconds the window shows: "%5.1f" of the value
// times 10^9. A quiet NaN shows as "  nan"; a signalling NaN is an invalid operation.
[[nodiscard]] std::string FormatDeadTimeNs(float deadTimeSeconds, std::string_view separator);

// Reads a dead time typed in nanoseconds: blanks, an optional sign, digits with an optional
// separator and fraction, an optional exponent, blanks; nothing else. Correctly rounded to
// extended; a value that underflows reads as 0 or a subnormal. Fails with
// "'TEXT' is not a valid floating point value", also for a value beyond the extended range.
[[nodiscard]] Extended ParseDeadTimeNs(std::string_view text, std::string_view separator);

}  // namespace binx::app
