#include "dead_time_rewrite.h"

#include "binx_error.h"
#include "binx_layout.h"
#include "messages.h"

#include <new>
#include <span>
#include <string>
#include <vector>

namespace binx {

namespace {

[[noreturn]] void Fail(FpFault fault) {
  switch (fault) {
    case FpFault::DivisionByZero:
      throw BinxError(ErrorKind::DivisionByZero);
    case FpFault::Overflow:
      throw BinxError(ErrorKind::Overflow);
    default:
      throw BinxError(ErrorKind::InvalidOperation);
  }
}

void ThrowOnFault() {
  const FpFault fault = FaultOf(X87Status());
  if (fault != FpFault::None) Fail(fault);
}

// The exact path checks the flags after every single operation. Operands and results pass
// through volatile memory so that the operation can neither be hoisted above the clearing of
// the flags nor sunk below their test.
template <class Operation>
Extended Checked(Extended a, Extended b, Operation operation) {
  volatile Extended va = a;
  volatile Extended vb = b;
  ClearX87Flags();
  const Extended x = va;
  const Extended y = vb;
  volatile Extended result = operation(x, y);
  ThrowOnFault();
  return result;
}

Extended Mul(Extended a, Extended b) { return Checked(a, b, [](Extended x, Extended y) { return x * y; }); }
Extended Add(Extended a, Extended b) { return Checked(a, b, [](Extended x, Extended y) { return x + y; }); }
Extended Sub(Extended a, Extended b) { return Checked(a, b, [](Extended x, Extended y) { return x - y; }); }
Extended Div(Extended a, Extended b) { return Checked(a, b, [](Extended x, Extended y) { return x / y; }); }

double NarrowToDouble(Extended value) {
  volatile Extended v = value;
  ClearX87Flags();
  volatile double result = static_cast<double>(v);
  ThrowOnFault();
  return result;
}

float NarrowToFloat(Extended value) {
  volatile Extended v = value;
  ClearX87Flags();
  volatile float result = static_cast<float>(v);
  ThrowOnFault();
  return result;
}

std::int64_t RoundToCount(Extended q) {
  volatile Extended v = q;
  ClearX87Flags();
  volatile std::int64_t result = RoundToInt64(v);
  ThrowOnFault();
  return result;
}

// A float header field entering the arithmetic.
Extended Widen(float value) {
  if (IsSignallingNaN(value)) throw BinxError(ErrorKind::InvalidOperation);
  return value;
}

double ChannelTimeOf(const RecordHeader& header) {
  Extended duration = Sub(Widen(header.RangeEnd), Widen(header.RangeStart));
  if (IsRampType(header.MeasType)) duration = Div(duration, Widen(header.RampRate));
  return NarrowToDouble(Div(duration, static_cast<Extended>(header.PointCount)));
}

// A corrected count must still be a 32-bit count, and a count that was there must not vanish
// or turn negative; storing the low 32 bits of such a result would corrupt the data silently.
bool IsSoundCount(std::int32_t entering, std::int64_t result) {
  return result >= INT32_MIN && result <= INT32_MAX && (entering <= 0 || result > 0);
}

struct RecordContext {
  double ChannelTime;
  float OwnDeadTime;
  float NewDeadTime;
  std::int64_t RecordNumber;
};

[[noreturn]] void FailCountOutOfRange(std::int64_t recordNumber) {
  throw BinxError(ErrorKind::CountOutOfRange,
                  FormatMessage(messages::CorrectedCountOutOfRange, {std::to_string(recordNumber)}));
}

void UndoExactly(std::span<std::int32_t> counts, const RecordContext& r) {
  const Extended t = r.ChannelTime;
  for (std::int32_t& count : counts) {
    const Extended c = count;
    const Extended numerator = Mul(c, t);
    const Extended denominator = Add(Mul(c, Widen(r.OwnDeadTime)), t);
    const std::int64_t rounded = RoundToCount(Div(numerator, denominator));
    if (!IsSoundCount(count, rounded)) FailCountOutOfRange(r.RecordNumber);
    count = static_cast<std::int32_t>(rounded);
  }
}

void ApplyExactly(std::span<std::int32_t> counts, const RecordContext& r) {
  const Extended t = r.ChannelTime;
  const Extended tau = r.NewDeadTime;
  for (std::int32_t& count : counts) {
    const Extended c = count;
    const Extended numerator = Mul(c, t);
    const Extended denominator = Sub(t, Mul(c, tau));
    const std::int64_t rounded = RoundToCount(Div(numerator, denominator));
    if (!IsSoundCount(count, rounded)) FailCountOutOfRange(r.RecordNumber);
    count = static_cast<std::int32_t>(rounded);
  }
}

// The fast path: the same operations in the same order, with the flags tested once per
// record. It reports false when any count needs the exact path, which then finds the first
// failing operation; the counts it leaves are meaningless then.
bool UndoFast(std::span<std::int32_t> counts, const RecordContext& r) {
  const Extended t = r.ChannelTime;
  const Extended tau = r.OwnDeadTime;
  bool sound = true;
  ClearX87Flags();
  for (std::int32_t& count : counts) {
    const Extended c = count;
    const std::int64_t rounded = RoundToInt64((c * t) / (c * tau + t));
    sound &= IsSoundCount(count, rounded);
    count = static_cast<std::int32_t>(rounded);
  }
  return sound && (X87Status() & FaultFlags) == 0;
}

bool ApplyFast(std::span<std::int32_t> counts, const RecordContext& r) {
  const Extended t = r.ChannelTime;
  const Extended tau = r.NewDeadTime;
  bool sound = true;
  ClearX87Flags();
  for (std::int32_t& count : counts) {
    const Extended c = count;
    const std::int64_t rounded = RoundToInt64((c * t) / (t - c * tau));
    sound &= IsSoundCount(count, rounded);
    count = static_cast<std::int32_t>(rounded);
  }
  return sound && (X87Status() & FaultFlags) == 0;
}

bool UndoAndApplyFast(std::span<std::int32_t> counts, const RecordContext& r) {
  const Extended t = r.ChannelTime;
  const Extended own = r.OwnDeadTime;
  const Extended tau = r.NewDeadTime;
  bool sound = true;
  ClearX87Flags();
  for (std::int32_t& count : counts) {
    const Extended c = count;
    const std::int64_t uncorrected = RoundToInt64((c * t) / (c * own + t));
    sound &= IsSoundCount(count, uncorrected);
    const std::int32_t u = static_cast<std::int32_t>(uncorrected);
    const Extended cu = u;
    const std::int64_t corrected = RoundToInt64((cu * t) / (t - cu * tau));
    sound &= IsSoundCount(u, corrected);
    count = static_cast<std::int32_t>(corrected);
  }
  return sound && (X87Status() & FaultFlags) == 0;
}

bool CorrectFast(std::span<std::int32_t> counts, const RecordContext& r, bool undo, bool apply) {
  // A signalling NaN dead time would not raise its flag reliably in the fast loop.
  if (undo && IsSignallingNaN(r.OwnDeadTime)) return false;
  if (undo && apply) return UndoAndApplyFast(counts, r);
  if (undo) return UndoFast(counts, r);
  if (apply) return ApplyFast(counts, r);
  return true;
}

}  // namespace

float NewDeadTimeFor(Extended requestedDeadTimeNs) {
  ExtendedPrecisionScope precision;
  return NarrowToFloat(Mul(requestedDeadTimeNs, NanosecondsToSeconds));
}

void RewriteDeadTime(FileImage& image, std::int32_t binVersion, bool applyCorrection,
                     Extended requestedDeadTimeNs) {
  const float newDeadTime = NewDeadTimeFor(requestedDeadTimeNs);
  ExtendedPrecisionScope precision;

  image.Seek(0);
  if (!HasMoreRecords(image)) return;
  const HeaderLayout* layout = LayoutFor(binVersion);
  if (layout == nullptr) throw BinxError(ErrorKind::UnsupportedVersion);

  std::vector<std::int32_t> counts;
  std::int64_t recordNumber = 0;
  while (HasMoreRecords(image)) {
    ++recordNumber;
    const std::int64_t recordStart = image.Position();
    RecordHeader header = ReadRecordHeader(image, *layout);
    CheckPointCount(header);
    if (!IsCorrectableType(header.MeasType)) {
      // Its counts must be there, but they are left where they are, unread.
      if (!image.CanRead(CountBlockSize(header.PointCount))) throw BinxError(ErrorKind::StreamRead);
      SkipCountBlock(image, header);
      continue;
    }

    try {
      ReadCountBlock(image, header, counts);
    } catch (const std::bad_alloc&) {
      throw BinxError(ErrorKind::OutOfMemory);
    }
    // Every correctable record needs its channel time, even one whose counts stay as they are.
    const RecordContext context{ChannelTimeOf(header), header.DeadTime, newDeadTime, recordNumber};
    // Only exactly 1 means corrected; every other byte is taken as uncorrected counts.
    const bool undo = header.DTenabled == 1;

    if (!CorrectFast(counts, context, undo, applyCorrection)) {
      // The image still holds this record's original counts.
      image.Seek(recordStart + layout->HeaderSize);
      ReadCountBlock(image, header, counts);
      if (undo) UndoExactly(counts, context);
      if (applyCorrection) ApplyExactly(counts, context);
    }

    SetDTenabled(header, applyCorrection ? 1 : 0);
    SetDeadTime(header, applyCorrection ? newDeadTime : 0.0F);
    image.Seek(recordStart);
    WriteRecordHeader(image, header);
    WriteCountBlock(image, counts);
  }
}

}  // namespace binx
