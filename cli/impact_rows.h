#pragma once

#include "json_output.h"

#include "app/failure.h"
#include "app/record_impact.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The rows and objects of the impact command: what a save with the settings would change in
// each record of a file.
namespace binx::cli {

// "load_fails", "load_large", "save_fails", "stored_dead_time_odd", "gated_type", "ramp_type".
[[nodiscard]] const char* ImpactWarningKindName(app::ImpactWarningKind kind);

// The row of column names, with its newline: record, name, channel_time_s, peak_rate_cps,
// peak_channel, dead_fraction_stored, dead_fraction_new, largest_change_percent,
// largest_change_channel, total_change_percent, one over_T_percent per threshold T, warnings.
[[nodiscard]] std::string ImpactColumnNames(const std::vector<double>& thresholdsPercent);

// Appends one record's row, after linePrefix and with its newline: each figure in its shortest
// exact form, "-" where there is none; the warnings' sentences one after the other.
void AppendImpactRow(std::string& rows, const app::ListedRecord& record, const app::RecordImpact& impact,
                     std::string_view linePrefix);

// number, name, correctable, channel_time_s, peak_rate_cps, peak_channel,
// dead_fraction_stored, dead_fraction_new, largest_change_percent, largest_change_channel,
// total_change_percent, channels_over (threshold_percent and channels for each threshold),
// channels_changed, save_failure and warnings (kind and text); null where there is no figure.
[[nodiscard]] Json ImpactRecordObject(const app::ListedRecord& record, const app::RecordImpact& impact,
                                      const std::vector<double>& thresholdsPercent);

// The same object as ImpactRecordObject, as JsonText(object, indent) would write it, appended to
// text: margin is indent levels of two spaces.
void AppendImpactRecordObject(std::string& text, const app::ListedRecord& record, const app::RecordImpact& impact,
                              const std::vector<double>& thresholdsPercent, std::string_view margin);

// The impact object of one file (file, bin_version, dead_time_ns, records, then
// correctable_records, records_changed, records_failing, largest_change_record and line, and
// error and error_kind when the listing stops) written piece by piece as the records are
// worked out; laid out as JsonText lays out an object. Each piece is appended to text, which
// the caller may empty between them.
class ImpactObjectWriter {
 public:
  ImpactObjectWriter(std::string& text, std::string_view file, std::int32_t binVersion,
                     const app::ImpactSettings& settings, int indent);
  void Add(const app::ListedRecord& record, const app::RecordImpact& impact);
  void End(const std::string& line, const app::Failure* failure);

 private:
  std::string& text_;
  const app::ImpactSettings& settings_;
  int indent_;
  std::string margin_;
  std::string recordMargin_;
  bool anyRecords_ = false;
  std::int64_t correctable_ = 0;
  std::int64_t changed_ = 0;
  std::int64_t failing_ = 0;
  std::optional<std::int64_t> largestRecord_;
  double largestPercent_ = 0;
};

}  // namespace binx::cli
