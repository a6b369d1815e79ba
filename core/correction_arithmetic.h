#pragma once

#include "binx_error.h"
#include "extended_float.h"
#include "messages.h"

#include <cstdint>
#include <cstring>
#include <span>
#include <string>

// The dead-time arithmetic, written once over a policy that says how each operation is done
// and how its faults are noticed. Checked tests the x87 flags after every operation, so that
// the first fault is the one reported; Plain does bare operations and leaves one flag test
// and one range test for a whole record. Both need the control word of an
// ExtendedPrecisionScope.
namespace binx {

[[nodiscard]] inline ErrorKind KindOf(FpFault fault) {
  switch (fault) {
    case FpFault::DivisionByZero:
      return ErrorKind::DivisionByZero;
    case FpFault::Overflow:
      return ErrorKind::Overflow;
    default:
      return ErrorKind::InvalidOperation;
  }
}

// A corrected count must still be a 32-bit count, and a count that was there must not vanish
// or turn negative; storing the low 32 bits of such a result would corrupt the data silently.
[[nodiscard]] constexpr bool IsSoundCount(std::int32_t entering, std::int64_t result) {
  return result >= INT32_MIN && result <= INT32_MAX && (entering <= 0 || result > 0);
}

// Fails with the first fault, so that a record's rewrite stops at the operation that failed.
class ThrowFaults {
 public:
  explicit ThrowFaults(std::int64_t recordNumber = 0) : recordNumber_(recordNumber) {}

  void Notice(FpFault fault) const {
    if (fault != FpFault::None) throw BinxError(KindOf(fault));
  }
  [[noreturn]] void UnsoundCount() const {
    throw BinxError(ErrorKind::CountOutOfRange,
                    FormatMessage(messages::CorrectedCountOutOfRange, {std::to_string(recordNumber_)}));
  }

 private:
  std::int64_t recordNumber_;
};

// Keeps the first fault and lets the computation run on, its value meaningless from there:
// for a caller that shows a fault beside a record instead of failing with it.
class KeepFirstFault {
 public:
  void Notice(FpFault fault) {
    if (first_ == FpFault::None) first_ = fault;
  }
  [[nodiscard]] FpFault First() const { return first_; }

 private:
  FpFault first_ = FpFault::None;
};

// Every operation between its own clearing and reading of the flags; Faults decides what a
// fault does.
template <class Faults>
class Checked {
 public:
  explicit Checked(Faults faults = Faults{}) : faults_(faults) {}

  // A signalling NaN widened to extended raises invalid only if the optimiser keeps the
  // conversion, so it is recognised by its bits.
  Extended Widen(float value) {
    if (IsSignallingNaN(value)) faults_.Notice(FpFault::Invalid);
    return value;
  }
  Extended Mul(Extended a, Extended b) { return Binary(a, b, [](Extended x, Extended y) { return x * y; }); }
  Extended Add(Extended a, Extended b) { return Binary(a, b, [](Extended x, Extended y) { return x + y; }); }
  Extended Sub(Extended a, Extended b) { return Binary(a, b, [](Extended x, Extended y) { return x - y; }); }
  Extended Div(Extended a, Extended b) { return Binary(a, b, [](Extended x, Extended y) { return x / y; }); }
  double ToDouble(Extended a) { return Unary<double>(a, [](Extended x) { return static_cast<double>(x); }); }
  float ToFloat(Extended a) { return Unary<float>(a, [](Extended x) { return static_cast<float>(x); }); }
  std::int64_t Round(Extended a) { return Unary<std::int64_t>(a, [](Extended x) { return RoundToInt64(x); }); }
  std::int32_t Admit(std::int32_t entering, std::int64_t result) {
    if (!IsSoundCount(entering, result)) faults_.UnsoundCount();
    return static_cast<std::int32_t>(result);
  }

  [[nodiscard]] const Faults& Noticed() const { return faults_; }

 private:
  // Operands and result pass through volatile memory so that the operation can neither be
  // hoisted above the clearing of the flags nor sunk below their test.
  template <class Operation>
  Extended Binary(Extended a, Extended b, Operation operation) {
    volatile Extended va = a;
    volatile Extended vb = b;
    ClearX87Flags();
    volatile Extended result = operation(Extended{va}, Extended{vb});
    faults_.Notice(FaultOf(X87Status()));
    return result;
  }
  template <class To, class Operation>
  To Unary(Extended a, Operation operation) {
    volatile Extended va = a;
    ClearX87Flags();
    volatile To result = operation(Extended{va});
    faults_.Notice(FaultOf(X87Status()));
    return result;
  }

  Faults faults_;
};

// Bare operations over one record: the flags are cleared when it is made and read once by
// Sound. Admit takes nothing per count; the caller passes every result to AdmitAll, whose loop
// vectorises. A signalling NaN is remembered by its bits, as its flag may be raised where the
// value is loaded, before the clearing. The caller redoes an unsound record checked, to find
// the first fault.
class Plain {
 public:
  Plain() { ClearX87Flags(); }
  Plain(const Plain&) = delete;
  Plain& operator=(const Plain&) = delete;

  Extended Widen(float value) {
    sound_ &= !IsSignallingNaN(value);
    return value;
  }
  static Extended Mul(Extended a, Extended b) { return a * b; }
  static Extended Add(Extended a, Extended b) { return a + b; }
  static Extended Sub(Extended a, Extended b) { return a - b; }
  static Extended Div(Extended a, Extended b) { return a / b; }
  // Through volatile memory, so that the narrowing cannot be moved below the flag test.
  static double ToDouble(Extended a) {
    volatile double result = static_cast<double>(a);
    return result;
  }
  // To 32 bits, so that a result beyond them raises invalid and only the sign is left for the
  // range test.
  static std::int64_t Round(Extended a) { return RoundToInt32(a); }
  static std::int32_t Admit(std::int32_t, std::int64_t result) { return static_cast<std::int32_t>(result); }

  // The range test of every result against the count it came from, entering being that many
  // 32-bit counts in native byte order, aligned or not.
  void AdmitAll(const std::uint8_t* entering, std::span<const std::int32_t> results) {
    AdmitEach(results.size(), [&](std::size_t i) { return UnsoundAt(entering, results, i); });
  }
  // The same for two steps taken one after the other, between holding the first step's results.
  void AdmitAll(const std::uint8_t* entering, std::span<const std::int32_t> between,
                std::span<const std::int32_t> results) {
    const auto* first = reinterpret_cast<const std::uint8_t*>(between.data());
    AdmitEach(results.size(), [&](std::size_t i) {
      return UnsoundAt(entering, between, i) | UnsoundAt(first, results, i);
    });
  }

  // Whether every count passed the range test and no operation raised a fault.
  [[nodiscard]] bool Sound() const { return sound_ && (X87Status() & FaultFlags) == 0; }

 private:
  template <class UnsoundAtIndex>
  void AdmitEach(std::size_t n, UnsoundAtIndex unsoundAt) {
    // In blocks of a fixed length, which the compiler vectorises at -O2 as well.
    constexpr std::size_t Block = 64;
    int unsound = 0;
    std::size_t i = 0;
    for (; n - i >= Block; i += Block) {
      for (std::size_t j = 0; j < Block; ++j) unsound |= unsoundAt(i + j);
    }
    for (; i < n; ++i) unsound |= unsoundAt(i);
    sound_ &= unsound == 0;
  }
  static int UnsoundAt(const std::uint8_t* entering, std::span<const std::int32_t> results, std::size_t i) {
    std::int32_t count;
    std::memcpy(&count, entering + 4 * i, sizeof count);
    return !IsSoundCount(count, results[i]);
  }

  bool sound_ = true;
};

// A corrected count back to the count the detector gave: c·t / (c·τ + t), where τ is the
// dead time the record was corrected with and t its channel time.
template <class Arithmetic>
std::int32_t Uncorrected(Arithmetic& a, std::int32_t count, Extended channelTime, Extended deadTime) {
  const Extended c = count;
  const Extended numerator = a.Mul(c, channelTime);
  const Extended denominator = a.Add(a.Mul(c, deadTime), channelTime);
  return a.Admit(count, a.Round(a.Div(numerator, denominator)));
}

// An uncorrected count corrected for the dead time τ: c·t / (t - c·τ).
template <class Arithmetic>
std::int32_t Corrected(Arithmetic& a, std::int32_t count, Extended channelTime, Extended deadTime) {
  const Extended c = count;
  const Extended numerator = a.Mul(c, channelTime);
  const Extended denominator = a.Sub(channelTime, a.Mul(c, deadTime));
  return a.Admit(count, a.Round(a.Div(numerator, denominator)));
}

}  // namespace binx
