#pragma once

#include "binx_layout.h"
#include "extended_float.h"

namespace binx {

// The time that one count of a correctable record covers, in seconds: (RangeEnd - RangeStart),
// divided by RampRate for a ramp type, divided by PointCount, each step one extended operation
// and only the quotient narrowed to double. Fault is the first IEEE fault that stops the
// computation (a zero PointCount with a finite duration is a division by zero, 0 / 0 and a
// signalling NaN field are invalid); Seconds means nothing then.
struct ChannelTime {
  double Seconds = 0.0;
  FpFault Fault = FpFault::None;
};

// Runs with the caller's x87 control word; RewriteDeadTime and the record report set it.
[[nodiscard]] ChannelTime ComputeChannelTime(const RecordHeader& header);

// The same computation over an arithmetic policy of correction_arithmetic.h, for a caller
// that takes it into a wider flag test.
template <class Arithmetic>
[[nodiscard]] double SecondsPerChannel(Arithmetic& a, const RecordHeader& header) {
  const Extended end = a.Widen(header.RangeEnd);
  const Extended start = a.Widen(header.RangeStart);
  Extended duration = a.Sub(end, start);
  if (IsRampType(header.MeasType)) duration = a.Div(duration, a.Widen(header.RampRate));
  return a.ToDouble(a.Div(duration, static_cast<Extended>(header.PointCount)));
}

}  // namespace binx
