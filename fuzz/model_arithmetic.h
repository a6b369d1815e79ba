#pragma once

#include "core/binx_error.h"
#include "core/binx_layout.h"
#include "core/extended_float.h"

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>

// A plain model of the correction arithmetic that tests the floating-point flags after every
// operation through <cfenv>. It shares no arithmetic with the core, so a fault of the core's
// one-test-per-record fast path, of its fall-back to the checked path or of its flag handling
// shows as a difference.
namespace binx::fuzz {

[[noreturn]] inline void Fail(ErrorKind kind) { throw BinxError(kind); }

inline void FailOnFlags() {
  const int raised = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
  if (raised & FE_INVALID) Fail(ErrorKind::InvalidOperation);
  if (raised & FE_DIVBYZERO) Fail(ErrorKind::DivisionByZero);
  if (raised & FE_OVERFLOW) Fail(ErrorKind::Overflow);
}

// Operands are read from volatile memory after the flags are cleared, and the result is
// stored to volatile memory before they are tested, so the operation stays between the two.
inline Extended Mul(Extended a, Extended b) {
  volatile Extended x = a, y = b;
  std::feclearexcept(FE_ALL_EXCEPT);
  volatile Extended r = x * y;
  FailOnFlags();
  return r;
}

inline Extended Add(Extended a, Extended b) {
  volatile Extended x = a, y = b;
  std::feclearexcept(FE_ALL_EXCEPT);
  volatile Extended r = x + y;
  FailOnFlags();
  return r;
}

inline Extended Sub(Extended a, Extended b) {
  volatile Extended x = a, y = b;
  std::feclearexcept(FE_ALL_EXCEPT);
  volatile Extended r = x - y;
  FailOnFlags();
  return r;
}

inline Extended Div(Extended a, Extended b) {
  volatile Extended x = a, y = b;
  std::feclearexcept(FE_ALL_EXCEPT);
  volatile Extended r = x / y;
  FailOnFlags();
  return r;
}

inline double ToDouble(Extended a) {
  volatile Extended x = a;
  std::feclearexcept(FE_ALL_EXCEPT);
  volatile double r = static_cast<double>(x);
  FailOnFlags();
  return r;
}

inline float ToFloat(Extended a) {
  volatile Extended x = a;
  std::feclearexcept(FE_ALL_EXCEPT);
  volatile float r = static_cast<float>(x);
  FailOnFlags();
  return r;
}

inline std::int64_t ToCount(Extended a) {
  volatile Extended x = a;
  std::feclearexcept(FE_ALL_EXCEPT);
  volatile long long r = std::llrint(x);
  FailOnFlags();
  return r;
}

inline Extended FromField(float value) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  const bool signalling = (bits & 0x7FC00000U) == 0x7F800000U && (bits & 0x003FFFFFU) != 0;
  if (signalling) Fail(ErrorKind::InvalidOperation);
  return value;
}

// The time of one count of a correctable record; a fault is thrown as its error.
inline double ModelChannelTime(const RecordHeader& header) {
  Extended duration = Sub(FromField(header.RangeEnd), FromField(header.RangeStart));
  if (IsRampType(header.MeasType)) duration = Div(duration, FromField(header.RampRate));
  return ToDouble(Div(duration, static_cast<Extended>(header.PointCount)));
}

}  // namespace binx::fuzz
