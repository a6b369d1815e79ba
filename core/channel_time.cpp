#include "channel_time.h"

namespace binx {

namespace {

// Each operation is checked on its own so that the first fault is the one reported.
template <class Operation>
FpFault Step(Extended& result, Extended a, Extended b, Operation operation) {
  volatile Extended va = a;
  volatile Extended vb = b;
  ClearX87Flags();
  volatile Extended r = operation(Extended{va}, Extended{vb});
  result = r;
  return FaultOf(X87Status());
}

}  // namespace

ChannelTime ComputeChannelTime(const RecordHeader& header) {
  ChannelTime time;
  const bool ramp = IsRampType(header.MeasType);
  if (IsSignallingNaN(header.RangeEnd) || IsSignallingNaN(header.RangeStart) ||
      (ramp && IsSignallingNaN(header.RampRate))) {
    time.Fault = FpFault::Invalid;
    return time;
  }
  const auto sub = [](Extended x, Extended y) { return x - y; };
  const auto div = [](Extended x, Extended y) { return x / y; };
  Extended duration = 0;
  if ((time.Fault = Step(duration, header.RangeEnd, header.RangeStart, sub)) != FpFault::None) return time;
  if (ramp && (time.Fault = Step(duration, duration, header.RampRate, div)) != FpFault::None) return time;
  Extended quotient = 0;
  if ((time.Fault = Step(quotient, duration, static_cast<Extended>(header.PointCount), div)) != FpFault::None) {
    return time;
  }
  volatile Extended v = quotient;
  ClearX87Flags();
  volatile double narrowed = static_cast<double>(Extended{v});
  time.Fault = FaultOf(X87Status());
  time.Seconds = narrowed;
  return time;
}

}  // namespace binx
