#include "record_impact.h"

#include "dead_time_text.h"

#include "core/binx_error.h"
#include "core/binx_layout.h"
#include "core/channel_time.h"
#include "core/correction_arithmetic.h"
#include "core/dead_time_rewrite.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>

namespace binx::app {

namespace {

// The rewrite's fast policy, with the range test of each count taken where it is made, so that
// a record's counts need not be held: the results are the rewrite's own, bit for bit, as long
// as Sound says so.
class AdmitEachCount : public Plain {
 public:
  std::int32_t Admit(std::int32_t entering, std::int64_t result) {
    admitted_ &= IsSoundCount(entering, result);
    return static_cast<std::int32_t>(result);
  }
  [[nodiscard]] bool Sound() const { return admitted_ && Plain::Sound(); }

 private:
  bool admitted_ = true;
};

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

Tally Walk(std::span<const std::uint8_t> block, const Steps& steps, const std::vector<double>& thresholds) {
  Tally tally;
  tally.Over.assign(thresholds.size(), 0);
  const std::size_t n = block.size() / 4;
  if (n == 0) return tally;
  AdmitEachCount a;
  const Extended t = steps.ChannelTime;
  const Extended own = steps.Undo ? a.Widen(steps.OwnDeadTime) : 0;
  const Extended tau = steps.Apply ? a.Widen(steps.NewDeadTime) : 0;
  for (std::size_t i = 0; i < n; ++i) {
    std::int32_t stored;
    std::memcpy(&stored, block.data() + 4 * i, sizeof stored);
    const std::int32_t m = steps.Undo ? Uncorrected(a, stored, t, own) : stored;
    const std::int32_t saved = steps.Apply ? Corrected(a, m, t, tau) : m;
    if (m > tally.LargestM) tally.LargestM = m, tally.LargestMAt = i;
    if (m < tally.SmallestM) tally.SmallestM = m, tally.SmallestMAt = i;
    tally.StoredSum += stored;
    tally.SavedSum += saved;
    tally.Changed += saved != stored;
    if (stored <= 0) continue;
    const double change =
        saved == stored ? 0.0
                        : (static_cast<double>(saved) - static_cast<double>(stored)) / static_cast<double>(stored) * 100.0;
    if (!tally.LargestChange || std::abs(change) > std::abs(*tally.LargestChange)) {
      tally.LargestChange = change;
      tally.LargestChangeAt = i;
    }
    for (std::size_t k = 0; k < thresholds.size(); ++k) tally.Over[k] += std::abs(change) > thresholds[k];
  }
  tally.Sound = a.Sound();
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
  impact.LargestChangeChannel = static_cast<std::int64_t>(tally.LargestChange ? tally.LargestChangeAt : 0) + 1;
  if (!tally.LargestChange) impact.LargestChangeChannel.reset();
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

std::string ImpactLine(const FileImpact& impact, const ImpactSettings& settings, std::string_view decimalSeparator) {
  const RecordImpact* failing = nullptr;
  for (const RecordImpact& r : impact.Records) {
    if (r.SaveFailure) {
      failing = &r;
      break;
    }
  }
  std::string failure;
  if (failing != nullptr) {
    failure = "a save would stop at record " + std::to_string(failing->Number) + ": " + *failing->SaveFailure;
    if (impact.RecordsFailing > 1) {
      const std::int64_t others = impact.RecordsFailing - 1;
      failure += " (and " + std::to_string(others) + " other " + Records(others) + " would fail)";
    }
  }
  const auto withFailure = [&](std::string line) {
    if (failure.empty()) return line;
    return line + ", but " + failure;
  };

  if (impact.CorrectableRecords == 0) {
    return withFailure("No record of the file takes a dead-time correction, so a save changes no count");
  }
  if (settings.ApplyCorrection && !settings.RequestedDeadTimeNs) {
    return "The dead time does not read as a number, so what a save would change cannot be worked out";
  }
  const std::string lead = settings.ApplyCorrection
                               ? "Correcting with " + Shortest(*settings.RequestedDeadTimeNs, decimalSeparator) +
                                     " ns instead of as stored"
                               : "Saving uncorrected instead of as stored";
  if (!impact.LargestChangeIndex || impact.RecordsChanged == 0) {
    bool anyKnown = false;
    for (const RecordImpact& r : impact.Records) anyKnown |= r.TotalChangePercent.has_value() || r.LargestChangePercent.has_value();
    if (!anyKnown) return withFailure(lead + " changes what cannot be worked out for any record");
    return withFailure(lead + " changes no count");
  }
  const RecordImpact& largest = impact.Records[*impact.LargestChangeIndex];
  std::int64_t summed = 0;
  std::int64_t below = 0;
  for (const RecordImpact& r : impact.Records) {
    if (!r.TotalChangePercent) continue;
    ++summed;
    below += std::abs(*r.TotalChangePercent) < settings.MattersPercent;
  }
  std::string line = lead + " changes the largest count by " +
                     FormatFixed(*largest.LargestChangePercent, 2, decimalSeparator) + " % (record " +
                     std::to_string(largest.Number) + ", channel " + std::to_string(*largest.LargestChangeChannel) + ")";
  if (summed > 0) {
    line += " and the summed signal of " + std::to_string(below) + " of " + std::to_string(summed) + " " +
            Records(summed) + " by less than " + Shortest(settings.MattersPercent, decimalSeparator) + " %";
  }
  return withFailure(line);
}

}  // namespace binx::app
