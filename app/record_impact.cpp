#include "record_impact.h"

#include "dead_time_text.h"

#include "core/binx_error.h"
#include "core/binx_layout.h"
#include "core/channel_time.h"
#include "core/correction_arithmetic.h"
#include "core/dead_time_rewrite.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>

namespace binx::app {

namespace {

struct Steps {
  Extended ChannelTime = 0;
  bool Undo = false;
  float OwnDeadTime = 0;
  bool Apply = false;
  float NewDeadTime = 0;
};

// What one walk over a record's counts finds: m the uncorrected counts, stored and saved as
// the file holds them and as the save would write them.
struct Tally {
  bool Sound = true;
  std::int32_t LargestM = std::numeric_limits<std::int32_t>::min();
  std::int32_t SmallestM = std::numeric_limits<std::int32_t>::max();
  std::size_t LargestMAt = 0;
  std::size_t SmallestMAt = 0;
  std::int64_t StoredSum = 0;
  std::int64_t SavedSum = 0;
  std::int64_t Changed = 0;
  std::optional<double> LargestChange;
  std::size_t LargestChangeAt = 0;
  std::vector<std::int64_t> Over;
};

// Per record, never the whole file's counts; reused from record to record.
struct WalkBuffers {
  std::vector<std::int32_t> M, Saved;
};

std::int32_t CountAt(const std::uint8_t* counts, std::size_t i) {
  std::int32_t count;
  std::memcpy(&count, counts + 4 * i, sizeof count);
  return count;
}

// A stretch of counts, as the rewrite's fast steps take them, and the figures' buffer.
constexpr std::size_t Stretch = 64;

// The figures of counts [from, from + length), length at most Stretch, added to tally: one
// look at each count. Where the stored count is not above 0 its change is -inf, which is
// over no threshold and never the largest; it is worked out with a division by 1 all the
// same, as a choice between a quotient and nothing is not vectorised. The change of every
// other count is |c|, to which adding 0 changes nothing.
[[gnu::always_inline]] inline void FiguresOf(const std::uint8_t* stored, const std::uint8_t* m,
                                             const std::int32_t* saved, std::size_t from, std::size_t length,
                                             const std::vector<double>& thresholds, Tally& tally,
                                             double& largestChange) {
  std::int64_t storedSum = 0;
  std::int64_t savedSum = 0;
  std::int64_t changed = 0;
  std::int32_t largestM = std::numeric_limits<std::int32_t>::min();
  std::int32_t smallestM = std::numeric_limits<std::int32_t>::max();
  double change[Stretch];
  for (std::size_t j = 0; j < length; ++j) {
    const std::size_t i = from + j;
    const std::int32_t s = CountAt(stored, i);
    const std::int32_t mi = CountAt(m, i);
    storedSum += s;
    savedSum += saved[i];
    changed += saved[i] != s;
    largestM = mi > largestM ? mi : largestM;
    smallestM = mi < smallestM ? mi : smallestM;
    const double old = s > 0 ? s : 1;
    const double c = std::abs((static_cast<double>(saved[i]) - old) / old * 100.0);
    // A choice between c and -inf would be taken as a branch around the division.
    change[j] = c + (s > 0 ? 0.0 : -std::numeric_limits<double>::infinity());
  }
  // A change that is not -inf is not negative, and such doubles order as their bits do, as
  // signed integers; the maximum of those vectorises where that of the doubles would not.
  std::int64_t largestBits = -1;
  for (std::size_t j = 0; j < length; ++j) {
    const auto bits = std::bit_cast<std::int64_t>(change[j]);
    largestBits = bits > largestBits ? bits : largestBits;
  }
  tally.StoredSum += storedSum;
  tally.SavedSum += savedSum;
  tally.Changed += changed;
  // The first place of a largest value, as only a strictly larger one takes it over.
  if (largestM > tally.LargestM) {
    tally.LargestM = largestM;
    std::size_t j = 0;
    while (CountAt(m, from + j) != largestM) ++j;
    tally.LargestMAt = from + j;
  }
  if (smallestM < tally.SmallestM) {
    tally.SmallestM = smallestM;
    std::size_t j = 0;
    while (CountAt(m, from + j) != smallestM) ++j;
    tally.SmallestMAt = from + j;
  }
  if (largestBits >= 0 && std::bit_cast<double>(largestBits) > largestChange) {
    largestChange = std::bit_cast<double>(largestBits);
    std::size_t j = 0;
    while (change[j] != largestChange) ++j;
    tally.LargestChange = largestChange;
    tally.LargestChangeAt = from + j;
  }
  for (std::size_t k = 0; k < thresholds.size(); ++k) {
    const double threshold = thresholds[k];
    // No change is over a threshold that is not a number. Passing it over also keeps the
    // compiler from spreading this loop across the thresholds, which are fewer than its lanes,
    // instead of across the changes.
    if (std::isnan(threshold)) continue;
    std::int64_t over = 0;
    for (std::size_t j = 0; j < length; ++j) over += change[j] > threshold;
    tally.Over[k] += over;
  }
}

// The figures of counts [from, to), a stretch at a time.
[[gnu::always_inline]] inline void FiguresOver(const std::uint8_t* stored, const std::uint8_t* m,
                                               const std::int32_t* saved, std::size_t from, std::size_t to,
                                               const std::vector<double>& thresholds, Tally& tally,
                                               double& largestChange) {
  for (; to - from >= Stretch; from += Stretch) {
    FiguresOf(stored, m, saved, from, Stretch, thresholds, tally, largestChange);
  }
  if (from < to) FiguresOf(stored, m, saved, from, to - from, thresholds, tally, largestChange);
}

// The rewrite's own fast steps (see RewriteFastIn in the core): undo, then apply, count by
// count, every result range-tested afterwards, so that the counts are the rewrite's bit for bit
// whenever Sound says so; and the figures of each stretch as it is range-tested. Both run
// two stretches behind the arithmetic, so that they overlap the divisions still in flight.
// With both steps m is left in between; the saved counts go to saved.
[[gnu::always_inline]] inline bool WalkIn(const std::uint8_t* block, std::size_t n, const Steps& steps,
                                          std::int32_t* between, std::int32_t* saved,
                                          const std::vector<double>& thresholds, Tally& tally) {
  double largestChange = -1.0;
  if (!steps.Undo && !steps.Apply) {
    std::memcpy(saved, block, 4 * n);
    FiguresOver(block, block, saved, 0, n, thresholds, tally, largestChange);
    return true;
  }
  Plain a;
  const Extended t = steps.ChannelTime;
  const Extended own = steps.Undo ? a.Widen(steps.OwnDeadTime) : 0;
  const Extended tau = steps.Apply ? a.Widen(steps.NewDeadTime) : 0;
  // Without the undo m are the stored counts themselves; with it alone, the saved ones.
  const std::uint8_t* m = reinterpret_cast<const std::uint8_t*>(
      steps.Undo && steps.Apply ? between : steps.Undo ? saved : nullptr);
  if (m == nullptr) m = block;
  std::size_t admitted = 0;
  for (std::size_t from = 0; from < n; from += Stretch) {
    const std::size_t to = std::min(n, from + Stretch);
    if (steps.Undo && steps.Apply) {
      for (std::size_t i = from; i < to; ++i) {
        between[i] = Uncorrected(a, CountAt(block, i), t, own);
        saved[i] = Corrected(a, between[i], t, tau);
      }
    } else if (steps.Undo) {
      for (std::size_t i = from; i < to; ++i) saved[i] = Uncorrected(a, CountAt(block, i), t, own);
    } else {
      for (std::size_t i = from; i < to; ++i) saved[i] = Corrected(a, CountAt(block, i), t, tau);
    }
    const std::size_t admitTo = to == n ? n : from - std::min(from, Stretch);
    if (admitTo > admitted) {
      const std::size_t length = admitTo - admitted;
      if (steps.Undo && steps.Apply) {
        a.AdmitAll(block + 4 * admitted, {between + admitted, length}, {saved + admitted, length});
      } else {
        a.AdmitAll(block + 4 * admitted, {saved + admitted, length});
      }
      FiguresOver(block, m, saved, admitted, admitTo, thresholds, tally, largestChange);
      admitted = admitTo;
    }
  }
  return a.Sound();
}

// Built for AVX2 as well, where the processor has it, for twice the lanes; the whole walk is
// built so, for a call from one build into the other would spill the x87 registers.
[[gnu::target("avx2")]] bool WalkWide(const std::uint8_t* block, std::size_t n, const Steps& steps,
                                      std::int32_t* between, std::int32_t* saved,
                                      const std::vector<double>& thresholds, Tally& tally) {
  return WalkIn(block, n, steps, between, saved, thresholds, tally);
}

bool WalkNarrow(const std::uint8_t* block, std::size_t n, const Steps& steps, std::int32_t* between,
                std::int32_t* saved, const std::vector<double>& thresholds, Tally& tally) {
  return WalkIn(block, n, steps, between, saved, thresholds, tally);
}

Tally Walk(std::span<const std::uint8_t> block, const Steps& steps, const std::vector<double>& thresholds) {
  Tally tally;
  tally.Over.assign(thresholds.size(), 0);
  const std::size_t n = block.size() / 4;
  if (n == 0) return tally;
  thread_local WalkBuffers buffers;
  buffers.M.resize(n);
  buffers.Saved.resize(n);
  static const bool wide = __builtin_cpu_supports("avx2");
  tally.Sound = wide ? WalkWide(block.data(), n, steps, buffers.M.data(), buffers.Saved.data(), thresholds, tally)
                     : WalkNarrow(block.data(), n, steps, buffers.M.data(), buffers.Saved.data(), thresholds, tally);
  if (!tally.Sound) return tally;
  if (tally.LargestChange) {
    const double old = CountAt(block.data(), tally.LargestChangeAt);
    tally.LargestChange = (static_cast<double>(buffers.Saved[tally.LargestChangeAt]) - old) / old * 100.0;
  }
  return tally;
}

std::optional<double> Finite(Extended value) {
  if (!std::isfinite(value)) return std::nullopt;
  return static_cast<double>(value);
}

// The largest m·τ/Δt over the record, and its channel (from 0): with the largest m when
// τ/Δt is not negative, with the smallest otherwise.
struct Largest {
  std::optional<double> Value;
  std::size_t At = 0;
};

Largest LargestOver(const Tally& tally, Extended tau, Extended t) {
  const bool up = (tau >= 0) == (t > 0);
  const std::int32_t m = up ? tally.LargestM : tally.SmallestM;
  return {Finite(static_cast<Extended>(m) * tau / t), up ? tally.LargestMAt : tally.SmallestMAt};
}

std::string Channel(std::size_t index) { return std::to_string(index + 1); }

void Warn(RecordImpact& impact, ImpactWarningKind kind, std::string text) {
  impact.Warnings.push_back({kind, std::move(text)});
}

// What is odd about a corrected record's dead time, or nothing.
std::optional<std::string> OddDeadTime(float deadTime) {
  if (std::isnan(deadTime)) return "is not a number";
  if (deadTime == 0.0F) return "is 0";
  if (deadTime < 0.0F) return "is negative";
  if (static_cast<double>(deadTime) > 1e-6) return "is above 1 µs";
  return std::nullopt;
}

void WarnOfType(RecordImpact& impact, const RecordHeader& header) {
  const std::string type = MeasTypeName(header.MeasType);
  if (header.MeasType == 6 || header.MeasType == 10) {
    Warn(impact, ImpactWarningKind::GatedType,
         "In a " + type + " record the channel time is not the time photons were counted, so a dead-time "
         "correction is probably too small.");
  }
  if (IsRampType(header.MeasType)) {
    Warn(impact, ImpactWarningKind::RampType,
         "In a " + type + " record the rate is per channel of the ramp, not per second at one temperature.");
  }
}

void WarnOfLoad(RecordImpact& impact, const Largest& stored, const Largest& fresh) {
  if (fresh.Value && *fresh.Value >= 1.0) {
    Warn(impact, ImpactWarningKind::LoadFails,
         "At channel " + Channel(fresh.At) + " the new dead time takes the whole channel time or more "
         "(m·τ/Δt at least 1), where the correction has no result.");
    return;
  }
  const Largest& larger = !fresh.Value || (stored.Value && *stored.Value > *fresh.Value) ? stored : fresh;
  if (larger.Value && *larger.Value >= 0.1) {
    Warn(impact, ImpactWarningKind::LoadLarge,
         "At channel " + Channel(larger.At) + " the dead time takes a tenth of the channel time or more "
         "(m·τ/Δt at least 0.1), so the correction is large and the choice of model matters.");
  }
}

void Fail(RecordImpact& impact, const std::string& message) {
  impact.SaveFailure = message;
  Warn(impact, ImpactWarningKind::SaveFails, "A save would fail here: " + message + ".");
}

}  // namespace

RecordImpact ImpactOfRecord(const OpenedFile& file, const ListedRecord& record, const ImpactSettings& settings) {
  const RecordReport& report = record.Report;
  RecordImpact impact;
  impact.Number = report.Number;
  impact.ChannelsOver.assign(settings.ThresholdsPercent.size(), 0);
  const HeaderLayout* layout = LayoutFor(file.BinVersion);
  const std::span<const std::uint8_t> bytes = file.Image.Bytes();
  if (layout == nullptr || report.Offset < 0 ||
      static_cast<std::int64_t>(bytes.size()) - report.Offset < layout->HeaderSize) {
    Fail(impact, layout == nullptr ? TextOf(ErrorKind::UnsupportedVersion) : TextOf(ErrorKind::StreamRead));
    return impact;
  }
  FileImage headerBytes = FileImage::FromBytes(bytes.subspan(static_cast<std::size_t>(report.Offset),
                                                             static_cast<std::size_t>(layout->HeaderSize)));
  const RecordHeader header = ReadRecordHeader(headerBytes, *layout);
  const std::int64_t bodyStart = report.Offset + layout->HeaderSize;
  // The rewrite wants every record's body there, even one it leaves alone.
  if (static_cast<std::int64_t>(bytes.size()) - bodyStart < RecordBodySize(header)) {
    Fail(impact, TextOf(ErrorKind::StreamRead));
    return impact;
  }
  if (!IsCorrectableRecord(header)) return impact;
  impact.Correctable = true;
  WarnOfType(impact, header);
  const bool undo = header.DTenabled == 1;
  if (undo) {
    if (const auto odd = OddDeadTime(header.DeadTime)) {
      Warn(impact, ImpactWarningKind::StoredDeadTimeOdd,
           "The record is stored as corrected (DTenabled 1), but its dead time " + *odd + ".");
    }
  }

  // The requested dead time is narrowed before any record, and its overflow stops every one.
  const bool newKnown = !settings.ApplyCorrection || settings.RequestedDeadTimeNs.has_value();
  const Extended requested = settings.ApplyCorrection && newKnown ? *settings.RequestedDeadTimeNs : 0.0L;
  float newDeadTime = 0.0F;
  try {
    newDeadTime = NewDeadTimeFor(requested);
  } catch (const BinxError& error) {
    Fail(impact, error.what());
    return impact;
  }

  ExtendedPrecisionScope precision;
  const ChannelTime time = ComputeChannelTime(header);
  if (time.Fault != FpFault::None) {
    Fail(impact, TextOf(KindOf(time.Fault)));
    return impact;
  }
  impact.ChannelTimeSeconds = time.Seconds;

  const std::span<const std::uint8_t> block =
      bytes.subspan(static_cast<std::size_t>(bodyStart), static_cast<std::size_t>(CountBlockSize(header.PointCount)));
  const Steps steps{time.Seconds, undo, header.DeadTime, settings.ApplyCorrection && newKnown, newDeadTime};
  Tally tally = Walk(block, steps, settings.ThresholdsPercent);
  const bool saveKnown = newKnown && tally.Sound;
  std::optional<std::string> failure;
  if (!tally.Sound) {
    // Only the core's checked rewrite knows which fault comes first and how it is worded.
    const RecordCounts counts = ReadRecordCounts(file, report, settings.ApplyCorrection, requested);
    failure = counts.RewriteError ? counts.RewriteError->what() : TextOf(ErrorKind::InvalidOperation);
  }
  if (!tally.Sound || !newKnown) {
    // The uncorrected counts alone, for the rates and the load with each dead time.
    Steps undoOnly = steps;
    undoOnly.Apply = false;
    tally = Walk(block, undoOnly, {});
  }

  const Extended t = time.Seconds;
  if (tally.Sound && t != 0 && block.size() >= 4) {
    const bool up = t > 0;
    impact.PeakRateCps = Finite(static_cast<Extended>(up ? tally.LargestM : tally.SmallestM) / t);
    impact.PeakChannel = static_cast<std::int64_t>(up ? tally.LargestMAt : tally.SmallestMAt) + 1;
    const Largest stored = undo ? LargestOver(tally, header.DeadTime, t) : Largest{0.0, tally.LargestMAt};
    Largest fresh;
    if (newKnown) fresh = settings.ApplyCorrection ? LargestOver(tally, newDeadTime, t) : Largest{0.0, tally.LargestMAt};
    impact.DeadFractionStored = stored.Value;
    impact.DeadFractionNew = fresh.Value;
    WarnOfLoad(impact, stored, fresh);
  }
  // After the load's warnings, which say why.
  if (failure) Fail(impact, *failure);
  if (!saveKnown) return impact;

  impact.ChannelsChanged = tally.Changed;
  impact.ChannelsOver = tally.Over;
  impact.LargestChangePercent = tally.LargestChange ? *tally.LargestChange : 0.0;
  // A channel is named only where a count changes.
  if (tally.LargestChange && *tally.LargestChange != 0) {
    impact.LargestChangeChannel = static_cast<std::int64_t>(tally.LargestChangeAt) + 1;
  }
  if (tally.StoredSum != 0) {
    impact.TotalChangePercent = static_cast<double>(tally.SavedSum - tally.StoredSum) /
                                static_cast<double>(tally.StoredSum) * 100.0;
  }
  return impact;
}

FileImpact ImpactOfFile(const OpenedFile& file, const RecordListing& listing, const ImpactSettings& settings,
                        const std::function<bool(std::size_t, std::size_t)>& progress) {
  FileImpact impact;
  const std::size_t total = listing.Records.size();
  impact.Records.reserve(total);
  for (std::size_t i = 0; i < total; ++i) {
    // Every 64 records: often enough for a bar, rarely enough to cost nothing.
    if (progress && i % 64 == 0 && !progress(i, total)) return impact;
    RecordImpact& r = impact.Records.emplace_back(ImpactOfRecord(file, listing.Records[i], settings));
    impact.CorrectableRecords += r.Correctable;
    impact.RecordsFailing += r.SaveFailure.has_value();
    impact.RecordsChanged += r.Correctable && r.ChannelsChanged > 0;
    if (r.LargestChangePercent &&
        (!impact.LargestChangeIndex ||
         std::abs(*r.LargestChangePercent) > std::abs(*impact.Records[*impact.LargestChangeIndex].LargestChangePercent))) {
      impact.LargestChangeIndex = i;
    }
  }
  if (progress) progress(total, total);
  return impact;
}

namespace {

std::string Shortest(Extended value, std::string_view separator) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, result.ptr);
  if (const auto dot = text.find('.'); dot != std::string::npos) text.replace(dot, 1, separator);
  return text;
}

std::string Records(std::int64_t n) { return n == 1 ? "record" : "records"; }

}  // namespace

void ImpactTally::Add(const RecordImpact& r) {
  correctable_ += r.Correctable;
  changed_ += r.Correctable && r.ChannelsChanged > 0;
  if (r.SaveFailure) {
    ++failing_;
    if (!firstFailure_) firstFailure_.emplace(r.Number, *r.SaveFailure);
  }
  anyKnown_ |= r.LargestChangePercent.has_value() || r.TotalChangePercent.has_value();
  if (r.TotalChangePercent) {
    ++summed_;
    below_ += std::abs(*r.TotalChangePercent) < settings_.MattersPercent;
  }
  if (r.LargestChangePercent && r.LargestChangeChannel &&
      (!largest_ || std::abs(*r.LargestChangePercent) > std::abs(largest_->Percent))) {
    largest_ = Largest{r.Number, *r.LargestChangePercent, *r.LargestChangeChannel};
  }
}

std::string ImpactTally::Line(std::string_view decimalSeparator) const {
  std::string failure;
  if (firstFailure_) {
    failure = "a save would stop at record " + std::to_string(firstFailure_->first) + ": " + firstFailure_->second;
    if (failing_ > 1) {
      const std::int64_t others = failing_ - 1;
      failure += " (and " + std::to_string(others) + " other " + Records(others) + " would fail)";
    }
  }
  const auto withFailure = [&](std::string line) {
    if (failure.empty()) return line;
    return line + ", but " + failure;
  };

  if (correctable_ == 0) {
    return withFailure("No record of the file takes a dead-time correction, so a save changes no count");
  }
  if (settings_.ApplyCorrection && !settings_.RequestedDeadTimeNs) {
    return "The dead time does not read as a number, so what a save would change cannot be worked out";
  }
  const std::string lead = settings_.ApplyCorrection
                               ? "Correcting with " + Shortest(*settings_.RequestedDeadTimeNs, decimalSeparator) +
                                     " ns instead of as stored"
                               : "Saving uncorrected instead of as stored";
  if (!anyKnown_) return withFailure(lead + " changes what cannot be worked out for any record");
  if (!largest_ || changed_ == 0) return withFailure(lead + " changes no count");
  std::string line = lead + " changes the largest count by " + FormatFixed(largest_->Percent, 2, decimalSeparator) +
                     " % (record " + std::to_string(largest_->Number) + ", channel " +
                     std::to_string(largest_->Channel) + ")";
  if (summed_ > 0) {
    line += " and the summed signal of " + std::to_string(below_) + " of " + std::to_string(summed_) + " " +
            Records(summed_) + " by less than " + Shortest(settings_.MattersPercent, decimalSeparator) + " %";
  }
  return withFailure(line);
}

std::string ImpactLine(const FileImpact& impact, const ImpactSettings& settings, std::string_view decimalSeparator) {
  ImpactTally tally(settings);
  for (const RecordImpact& r : impact.Records) tally.Add(r);
  return tally.Line(decimalSeparator);
}

}  // namespace binx::app
