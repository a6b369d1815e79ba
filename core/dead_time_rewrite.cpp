#include "dead_time_rewrite.h"

#include "binx_error.h"
#include "binx_layout.h"
#include "channel_time.h"
#include "correction_arithmetic.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <span>
#include <vector>

namespace binx {

namespace {

// What the rewrite of one correctable record's counts needs.
struct CountRewrite {
  double ChannelTime;
  float OwnDeadTime;
  float NewDeadTime;
  bool Undo;
  bool Apply;
};

// The undo over the whole record, then the apply over the whole record: the first operation
// that fails in this order decides the message.
void RewriteChecked(std::span<std::int32_t> counts, const CountRewrite& r, std::int64_t recordNumber) {
  // A record without counts uses neither dead time, so even a signalling NaN there is no fault.
  if (counts.empty()) return;
  Checked<ThrowFaults> a{ThrowFaults{recordNumber}};
  const Extended t = r.ChannelTime;
  if (r.Undo) {
    const Extended own = a.Widen(r.OwnDeadTime);
    for (std::int32_t& count : counts) count = Uncorrected(a, count, t, own);
  }
  if (r.Apply) {
    const Extended tau = a.Widen(r.NewDeadTime);
    for (std::int32_t& count : counts) count = Corrected(a, count, t, tau);
  }
}

// Reads the counts from block, the record's counts in the image, and writes the results to
// out (between holds the undone counts when both steps are taken). Undo and apply are taken
// count by count here, not record by record: each count's result is the same either way, only
// which fault comes first could differ, and a record with any fault is redone by
// RewriteChecked.
[[gnu::always_inline]] inline void RewriteFastIn(Plain& a, const std::uint8_t* block,
                                                 std::span<std::int32_t> out,
                                                 std::span<std::int32_t> between, const CountRewrite& r) {
  if (out.empty()) return;
  static_assert(std::endian::native == std::endian::little, "counts are read as they stand");
  const auto countAt = [block](std::size_t i) {
    std::int32_t count;
    std::memcpy(&count, block + 4 * i, sizeof count);
    return count;
  };
  const Extended t = r.ChannelTime;
  const Extended own = r.Undo ? a.Widen(r.OwnDeadTime) : 0;
  const Extended tau = r.Apply ? a.Widen(r.NewDeadTime) : 0;
  // The range test of a stretch of counts runs two stretches behind their arithmetic, so that
  // it overlaps the divisions still in flight instead of waiting behind them; the last
  // stretches are tested once the arithmetic is done.
  constexpr std::size_t Stretch = 64;
  const std::size_t n = out.size();
  std::size_t admitted = 0;
  for (std::size_t from = 0; from < n; from += Stretch) {
    const std::size_t to = std::min(n, from + Stretch);
    if (r.Undo && r.Apply) {
      for (std::size_t i = from; i < to; ++i) {
        between[i] = Uncorrected(a, countAt(i), t, own);
        out[i] = Corrected(a, between[i], t, tau);
      }
    } else if (r.Undo) {
      for (std::size_t i = from; i < to; ++i) out[i] = Uncorrected(a, countAt(i), t, own);
    } else {
      for (std::size_t i = from; i < to; ++i) out[i] = Corrected(a, countAt(i), t, tau);
    }
    const std::size_t admitTo = to == n ? n : from - std::min(from, Stretch);
    if (admitTo > admitted) {
      const std::size_t length = admitTo - admitted;
      if (r.Undo && r.Apply) {
        a.AdmitAll(block + 4 * admitted, between.subspan(admitted, length), out.subspan(admitted, length));
      } else {
        a.AdmitAll(block + 4 * admitted, out.subspan(admitted, length));
      }
      admitted = admitTo;
    }
  }
}

// The range test is a fair part of a record's time beside the divisions. Built for AVX2 as
// well, it runs in twice the lanes where the processor has them; the whole fast rewrite is
// built so, for a call from one build into the other would spill the x87 registers.
[[gnu::target("avx2")]] void RewriteFastWide(Plain& a, const std::uint8_t* block,
                                             std::span<std::int32_t> out,
                                             std::span<std::int32_t> between, const CountRewrite& r) {
  RewriteFastIn(a, block, out, between, r);
}

void RewriteFast(Plain& a, const std::uint8_t* block, std::span<std::int32_t> out,
                 std::span<std::int32_t> between, const CountRewrite& r) {
  static const bool wide = __builtin_cpu_supports("avx2");
  if (wide) {
    RewriteFastWide(a, block, out, between, r);
  } else {
    RewriteFastIn(a, block, out, between, r);
  }
}

}  // namespace

float NewDeadTimeFor(Extended requestedDeadTimeNs) {
  ExtendedPrecisionScope precision;
  Checked<ThrowFaults> a;
  return a.ToFloat(a.Mul(requestedDeadTimeNs, NanosecondsToSeconds));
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
  std::vector<std::int32_t> between;
  std::int64_t recordNumber = 0;
  while (HasMoreRecords(image)) {
    ++recordNumber;
    const std::int64_t recordStart = image.Position();
    RecordHeader header = ReadRecordHeader(image, *layout);
    CheckPointCount(header);
    // Every record's counts (or region definitions) must be there, even those that are left
    // where they are, unread.
    if (!image.CanRead(RecordBodySize(header))) throw BinxError(ErrorKind::StreamRead);
    if (!IsCorrectableRecord(header)) {
      SkipRecordBody(image, header);
      continue;
    }

    // Only exactly 1 means corrected; every other byte is taken as uncorrected counts.
    const bool undo = header.DTenabled == 1;
    const bool countsChange = undo || applyCorrection;
    try {
      counts.resize(countsChange ? static_cast<std::size_t>(header.PointCount) : 0);
      if (undo && applyCorrection) between.resize(counts.size());
    } catch (const std::bad_alloc&) {
      throw BinxError(ErrorKind::OutOfMemory);
    }

    // One flag test covers the channel time and every count of the record. The results go to
    // counts, not into the image, which keeps the original counts for the checked rewrite and
    // for a failure that must leave the record as it was.
    Plain a;
    CountRewrite rewrite{SecondsPerChannel(a, header), header.DeadTime, newDeadTime, undo, applyCorrection};
    if (countsChange) RewriteFast(a, image.Bytes().data() + image.Position(), counts, between, rewrite);
    if (!a.Sound()) {
      // Every correctable record needs its channel time, even one whose counts stay as they are.
      const ChannelTime time = ComputeChannelTime(header);
      if (time.Fault != FpFault::None) throw BinxError(KindOf(time.Fault));
      if (countsChange) {
        rewrite.ChannelTime = time.Seconds;
        ReadCountBlock(image, header, counts);
        RewriteChecked(counts, rewrite, recordNumber);
      }
    }

    SetDTenabled(header, applyCorrection ? 1 : 0);
    SetDeadTime(header, applyCorrection ? newDeadTime : 0.0F);
    image.Seek(recordStart);
    WriteRecordHeader(image, header);
    if (countsChange) {
      WriteCountBlock(image, counts);
    } else {
      SkipRecordBody(image, header);
    }
  }
}

}  // namespace binx
