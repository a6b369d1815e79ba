#pragma once

#include "record_counts.h"
#include "record_impact.h"

#include "core/extended_float.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A record of a rewrite for a lab notebook: what went in, what came out, and what changed.
namespace binx::app {

// A file as the report names it.
struct ReportedFile {
  std::string Name;      // as the user gave it, UTF-8
  std::int64_t Size = 0;  // in bytes
  std::string Sha256;    // 64 lower-case hexadecimal digits
};

// name, the size of bytes and their SHA-256.
[[nodiscard]] ReportedFile ReportedFileOf(std::string name, std::span<const std::uint8_t> bytes);

// One (DTenabled, dead time) pair as the correctable records held it before the rewrite.
struct StoredCorrection {
  std::uint8_t DTenabled = 0;
  float DeadTime = 0;       // seconds, as stored; pairs are told apart by the float's bits
  std::int64_t Records = 0;
};

struct RecordWarning {
  std::int64_t Record = 0;
  ImpactWarning Warning;
};

struct RewriteReport {
  ReportedFile Input;   // before the rewrite
  ReportedFile Output;  // as stored
  std::string ProgramVersion;
  std::vector<StoredCorrection> Stored;  // in the order the pairs first occur
  bool ApplyCorrection = false;
  std::optional<Extended> RequestedDeadTimeNs;  // as typed, when a correction is applied
  std::optional<float> NewDeadTime;             // seconds, as the rewrite stores it
  std::int64_t CorrectableRecords = 0;
  std::int64_t RecordsChanged = 0;
  std::string Line;  // ImpactLine of the file before the rewrite
  std::vector<RecordWarning> Warnings;
};

// The report of a save that stored output from input, from what is known of the input before
// the save: its listing and its FileImpact with the save's settings (impact.Records in the
// order of listing.Records). The line uses ".".
[[nodiscard]] RewriteReport MakeRewriteReport(ReportedFile input, ReportedFile output, const RecordListing& listing,
                                              const FileImpact& impact, const ImpactSettings& settings);

// That a file corrected by this program has DTenabled 1, which other tools may ignore.
[[nodiscard]] const char* CorrectedFileNote();

// The report as text, UTF-8 lines ended by "\n", numbers with decimalSeparator. It ends by
// saying that a file corrected by this program has DTenabled 1, which other tools may ignore.
[[nodiscard]] std::string RewriteReportText(const RewriteReport& report, std::string_view decimalSeparator);

}  // namespace binx::app
