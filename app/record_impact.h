#pragma once

#include "record_counts.h"   // ListedRecord, RecordListing, RecordCounts
#include "opened_file.h"

#include "core/extended_float.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace binx::app {

// The Output settings a save would use, parsed once. No dead time: a correction is asked for
// but the text does not read as one (then no figure for the new dead time can be worked out).
struct ImpactSettings {
  bool ApplyCorrection = false;
  std::optional<Extended> RequestedDeadTimeNs = 0.0L;
  std::vector<double> ThresholdsPercent{0.1, 1.0, 5.0};  // channels whose |change| exceeds each
  double MattersPercent = 1.0;  // the file line counts the records whose summed change stays below
};

enum class ImpactWarningKind {
  LoadFails,            // a channel with m·τ/Δt ≥ 1: the rewrite refuses
  LoadLarge,            // ≥ 0.1: the correction is large and the choice of model matters
  SaveFails,            // the save's own message, every reason (out-of-range counts included)
  StoredDeadTimeOdd,    // DTenabled 1 with a dead time 0, negative, NaN or above 1 µs
  GatedType,            // types 6 and 10: channel time is not the counting time
  RampType,             // the rate is per channel of the ramp
};

struct ImpactWarning {
  ImpactWarningKind Kind;
  std::string Text;  // one sentence, UTF-8, ending in a full stop
};

// What a save with the settings would change in one record, worked out as the rewrite works
// (core's arithmetic, bit for bit), on the record's own counts; the file is never changed.
struct RecordImpact {
  std::int64_t Number = 0;
  bool Correctable = false;          // false: every figure below is absent ("-" in a listing)
  std::optional<double> ChannelTimeSeconds;  // Δt the rewrite uses; none when it cannot be computed
  std::optional<double> PeakRateCps;         // largest m / Δt, m the uncorrected counts
  std::optional<std::int64_t> PeakChannel;   // where it is, numbered from 1
  std::optional<double> DeadFractionStored;  // largest m·τstored/Δt; 0 when not corrected
  std::optional<double> DeadFractionNew;     // largest m·τnew/Δt; 0 with no correction
  std::optional<double> LargestChangePercent;  // signed; over channels with stored > 0
  std::optional<std::int64_t> LargestChangeChannel;  // numbered from 1
  std::optional<double> TotalChangePercent;    // (Σsaved − Σstored) / Σstored × 100
  std::vector<std::int64_t> ChannelsOver;      // one per ImpactSettings::ThresholdsPercent
  std::int64_t ChannelsChanged = 0;            // channels whose saved count differs from the stored
  std::optional<std::string> SaveFailure;      // the save's message when it would fail here
  std::vector<ImpactWarning> Warnings;
};

// One record; record is one of ListRecords(file)'s. Never throws for a bad record: a failure is
// SaveFailure and a warning.
[[nodiscard]] RecordImpact ImpactOfRecord(const OpenedFile& file, const ListedRecord& record,
                                          const ImpactSettings& settings);

struct FileImpact {
  std::vector<RecordImpact> Records;  // one per listed record, file order
  std::optional<std::size_t> LargestChangeIndex;  // into Records: the largest |largest change|
  std::int64_t CorrectableRecords = 0;
  std::int64_t RecordsChanged = 0;    // correctable records whose counts a save would change
  std::int64_t RecordsFailing = 0;    // records a save would fail on
};

// Every record of listing. progress(done, total) is called now and then; returning false stops
// the walk (the result then holds the records done so far).
[[nodiscard]] FileImpact ImpactOfFile(const OpenedFile& file, const RecordListing& listing,
                                      const ImpactSettings& settings,
                                      const std::function<bool(std::size_t, std::size_t)>& progress = {});

// The one line that answers the question, e.g. "Correcting with 24.7 ns instead of as stored
// changes the largest count by 14.09 % (record 1, channel 1) and the summed signal of 3 of 4
// records by less than 1 %", numbers as the windows show them, with decimalSeparator.
[[nodiscard]] std::string ImpactLine(const FileImpact& impact, const ImpactSettings& settings,
                                     std::string_view decimalSeparator);

}  // namespace binx::app
