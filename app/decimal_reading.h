#pragma once

#include "core/extended_float.h"

#include <optional>
#include <string_view>

namespace binx::app {

// Reads "[+-]DIGITS[.DIGITS][(e|E)[+-]DIGITS]" (at least one digit before the exponent; the
// caller has checked the form) correctly rounded to extended, ties to even, as glibc's strtold
// reads it in the "C" locale: a value below half the smallest subnormal reads as a zero of its
// sign, a subnormal is rounded as such. Nothing for a value that rounds beyond the extended
// range. Integer arithmetic throughout, so neither the locale nor the x87 control word has a
// say, and the result is the same on every system.
[[nodiscard]] std::optional<Extended> ReadDecimal(std::string_view text);

}  // namespace binx::app
