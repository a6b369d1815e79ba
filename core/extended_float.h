#pragma once

#include <bit>
#include <cfloat>
#include <cstdint>
#include <limits>

// The one door into the 80-bit arithmetic: x87 extended precision through long double, with
// the x87 status word read directly so that a whole record can be checked at once.
#if !defined(__x86_64__)
#error "binx-deadtime computes with the x87 80-bit extended format of x86-64"
#endif
static_assert(std::numeric_limits<long double>::is_iec559 && LDBL_MANT_DIG == 64 &&
                  LDBL_MAX_EXP == 16384,
              "long double must be the 80-bit extended format with a 64-bit significand");

namespace binx {

using Extended = long double;

// The extended value nearest to 10^-9 (just below it).
inline constexpr Extended NanosecondsToSeconds = 1e-9L;

enum class FpFault { None, Invalid, DivisionByZero, Overflow };

// A signalling NaN widened to extended raises invalid only if the optimiser keeps the
// conversion, so it is recognised by its bits instead.
[[nodiscard]] inline bool IsSignallingNaN(float value) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  return (bits & 0x7F800000U) == 0x7F800000U && (bits & 0x003FFFFFU) != 0 &&
         (bits & 0x00400000U) == 0;
}

inline void ClearX87Flags() { asm volatile("fnclex" ::: "memory"); }

[[nodiscard]] inline std::uint16_t X87Status() {
  std::uint16_t status;
  asm volatile("fnstsw %0" : "=am"(status) : : "memory");
  return status;
}

// Invalid outranks division by zero, which outranks overflow.
[[nodiscard]] inline FpFault FaultOf(std::uint16_t status) {
  if (status & 0x01) return FpFault::Invalid;
  if (status & 0x04) return FpFault::DivisionByZero;
  if (status & 0x08) return FpFault::Overflow;
  return FpFault::None;
}

inline constexpr std::uint16_t FaultFlags = 0x01 | 0x04 | 0x08;

// Rounds to the nearest 64-bit integer, ties to even (the mode ExtendedPrecisionScope sets); a
// NaN or a value out of range raises invalid and gives INT64_MIN.
[[nodiscard]] inline std::int64_t RoundToInt64(Extended q) {
  std::int64_t result;
  asm("fistpll %0" : "=m"(result) : "t"(q) : "st");
  return result;
}

// The same to 32 bits: a NaN or a value beyond them raises invalid and gives INT32_MIN.
[[nodiscard]] inline std::int32_t RoundToInt32(Extended q) {
  std::int32_t result;
  asm("fistpl %0" : "=m"(result) : "t"(q) : "st");
  return result;
}

// Sets round-to-nearest and 64-bit precision for its lifetime, masks the exceptions and
// restores the caller's control word afterwards.
class ExtendedPrecisionScope {
 public:
  ExtendedPrecisionScope() {
    asm volatile("fnstcw %0" : "=m"(saved_) : : "memory");
    const std::uint16_t wanted = 0x037F;
    asm volatile("fldcw %0" : : "m"(wanted) : "memory");
    ClearX87Flags();
  }
  ~ExtendedPrecisionScope() { asm volatile("fldcw %0" : : "m"(saved_) : "memory"); }
  ExtendedPrecisionScope(const ExtendedPrecisionScope&) = delete;
  ExtendedPrecisionScope& operator=(const ExtendedPrecisionScope&) = delete;

 private:
  std::uint16_t saved_ = 0;
};

}  // namespace binx
