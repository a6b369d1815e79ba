#pragma once

#include "record_counts.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace binx::app {

// Where an exported plot or table comes from, named in its file name and header.
struct ExportSource {
  std::string FileName;  // the opened file's path or name
  std::int64_t Record = 0;
  bool ApplyCorrection = false;
  std::optional<double> DeadTimeNs;  // the Output dead time; none when its text is no number
};

// "corrected with 24.7 ns", "uncorrected", or "no dead time" when a correction is asked for
// without a dead time that can be read.
[[nodiscard]] std::string OutputSettingsText(const ExportSource& source);

// "run_record12_24.7ns.png" for run.binx: the file's name without folder and extension, the
// record and the Output settings ("uncorrected" when no correction is applied); extension
// without its dot.
[[nodiscard]] std::string ExportFileName(const ExportSource& source, std::string_view extension);

// The record's channels as comma-separated text: three lines of "# file", "# record" and
// "# output", a line of column names, then one line per channel: its number from 1, the
// centre of the channel in the plot's quantity (shortest exact decimal, '.' as the point),
// the stored count and the saved count (empty when there are none).
[[nodiscard]] std::string CountsCsv(const ExportSource& source, const RecordCounts& counts);

}  // namespace binx::app
