#pragma once

#include "opened_file.h"
#include "record_counts.h"
#include "record_impact.h"

#include "core/extended_float.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the records view shows, in words, for every front end: the window draws it, this
// decides it. Texts in UTF-8.
namespace binx::app {

// Which records the view shows: the file as it was opened, or, once a save has completed
// since that open, the records as written to the last save's output, which the next save
// starts from. Paths in UTF-8 as the user gave them.
struct RecordsShown {
  std::string OpenedPath;
  std::optional<std::string> SavedPath;
};

// "Records of INPUT.binx", "Records as saved to OUTPUT.binx" (file names, no folder);
// "Records" when no file is open.
[[nodiscard]] std::string RecordsTitle(const std::optional<RecordsShown>& shown);
// The line above the table: "The file /data/INPUT.binx as opened." or "The records as saved
// to /data/OUTPUT.binx, which the next save starts from."; "No file is open." when none is.
[[nodiscard]] std::string RecordsShownLine(const std::optional<RecordsShown>& shown);

// value with its thousands grouped by groupSeparator: 33120 → "33,120" for ",".
[[nodiscard]] std::string GroupedNumber(std::int64_t value, std::string_view groupSeparator);

// The record marked in the table: it disagrees with the reference (a NaN dead time included)
// or it stops every save (its channel time cannot be computed).
[[nodiscard]] bool IsMarked(const ListedRecord& record);

// Why a record is marked, one sentence a line; empty for an unmarked record.
[[nodiscard]] std::string MarkReason(const ListedRecord& record, std::int64_t referenceNumber);

// The count line: "341 of 33,120 records disagree with record 1; 3 stop a save", or, when
// nothing is marked, "All 720 records agree with record 1" and the other states that say why
// nothing is marked; empty when no file is open (listing of no records and no stop).
[[nodiscard]] std::string RecordsCountLine(const RecordListing& listing, std::string_view groupSeparator);

// The filter's caption.
inline constexpr const char* kMarkedFilterText = "Only records that disagree or stop a save";
// Its caption once the rows are marked by what a save would change as well.
inline constexpr const char* kMarkedImpactFilterText = "Only marked records";

// From where a save's figures mark a row: a channel whose load with the new dead time
// (m·τ/Δt) reaches Load, where the correction at least doubles the count at the default, or a
// largest change of at least ChangePercent, where the dead time matters.
struct MarkThresholds {
  double Load = 0.5;
  double ChangePercent = 1.0;
};

// Why a row is marked, in the order MarkReason says them.
enum class MarkKind {
  DeadTimeDiffers,   // DTenabled, dead time or both differ from the reference's
  NotComparable,     // its dead time or the reference's is a NaN
  StopsEverySave,    // its channel time cannot be computed
  SaveFails,         // a save with the Output settings as they stand fails on it
  LoadHigh,          // a channel's load with the new dead time reaches the threshold
  ChangeLarge,       // its largest change reaches the threshold
};

// Every reason to mark record, in that order; impact is the record's figures with the Output
// settings as they stand (nullptr when they are not worked out: only the first three apply).
[[nodiscard]] std::vector<MarkKind> MarkKinds(const ListedRecord& record, const RecordImpact* impact,
                                              const MarkThresholds& thresholds);
[[nodiscard]] bool IsMarked(const ListedRecord& record, const RecordImpact* impact, const MarkThresholds& thresholds);

// The figures of listing.Records[row] in impacts (one per listed record, file order), or
// nullptr when impacts holds none for it.
[[nodiscard]] const RecordImpact* ImpactOf(const std::vector<RecordImpact>& impacts, const RecordListing& listing,
                                           std::size_t row);

// Why a record is marked, one sentence a line, naming which of DTenabled and the dead time
// differ from the reference's (both values given) and, for the save's figures, the value that
// reached its threshold; numbers with decimalSeparator; empty for an unmarked record.
[[nodiscard]] std::string MarkReason(const ListedRecord& record, const RecordListing& listing,
                                     const RecordImpact* impact, const MarkThresholds& thresholds,
                                     std::string_view decimalSeparator);

// The count line with every reason a save stops counted (a count out of range included):
// "1 of 4 records disagrees with record 1; 4 stop a save; 2 change a count by 1 % or more;
// 1 loads a channel to 0.5 or more". impacts as for ImpactOf.
[[nodiscard]] std::string RecordsCountLine(const RecordListing& listing, const std::vector<RecordImpact>& impacts,
                                           const MarkThresholds& thresholds, std::string_view groupSeparator,
                                           std::string_view decimalSeparator);
// As EmptyTableText above, with the rows marked by the save's figures as well.
[[nodiscard]] std::string EmptyTableText(const RecordListing& listing, const std::vector<RecordImpact>& impacts,
                                         const MarkThresholds& thresholds, bool onlyMarked,
                                         std::string_view decimalSeparator);

// value as the shortest decimal that reads back as it, with decimalSeparator: 24.74 → "24.74".
[[nodiscard]] std::string ShortestText(double value, std::string_view decimalSeparator);

// What the table says in place of rows when it has none to show; empty when it has some.
[[nodiscard]] std::string EmptyTableText(const RecordListing& listing, bool onlyMarked);

// Why a save with the given Output settings would fail on this record, the save's own
// message; nothing when it would pass it or the record is not rewritten. Without a dead time
// (the text does not read as one) only a record that stops every save is said to fail.
[[nodiscard]] std::optional<std::string> SaveFailure(const OpenedFile& file, const ListedRecord& record,
                                                     bool applyCorrection,
                                                     const std::optional<Extended>& requestedDeadTimeNs);

// The rewrite column: "-" for a record that is not corrected, the refusal of a record that
// stops every save, saveFailure when a save with the settings as they stand would fail, "yes"
// otherwise.
[[nodiscard]] std::string RewriteText(const ListedRecord& record, const std::optional<std::string>& saveFailure);

// The plot's legend for the counts as the save would write them: "as saved
// with 24.7 ns" (the dead time with decimalSeparator, at most six decimals and no trailing
// zeros), "as saved, uncorrected"; "as saved" when there is no dead time to save with.
[[nodiscard]] std::string SavedLegend(bool applyCorrection, const std::optional<Extended>& requestedDeadTimeNs,
                                      std::string_view decimalSeparator);

}  // namespace binx::app
