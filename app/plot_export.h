#pragma once

#include "record_counts.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace binx::app {

// Where an exported plot or table comes from, named in its file name and header.
struct ExportSource {
  std::string FileName;  // the opened file's path or name
  std::int64_t Record = 0;
  bool ApplyCorrection = false;
  std::optional<double> DeadTimeNs;  // the Output dead time; none when its text is no number
};

// The dead time as the shortest decimal that reads back as it: 24.74 → "24.74", 0.04 → "0.04",
// 50 → "50", whatever digits the windows round it to.
[[nodiscard]] std::string ExactDeadTimeText(double deadTimeNs);

// "corrected with 24.74 ns" (ExactDeadTimeText), "uncorrected", or "no dead time" when a
// correction is asked for without a dead time that can be read.
[[nodiscard]] std::string OutputSettingsText(const ExportSource& source);

// "run_record12_24.74ns.png" for run.binx: the file's name without folder and extension, the
// record and the Output settings ("uncorrected" when no correction is applied); extension
// without its dot.
[[nodiscard]] std::string ExportFileName(const ExportSource& source, std::string_view extension);
// "run_5records_24.74ns.csv" for a table of five records; source.Record is not used.
[[nodiscard]] std::string ChannelsFileName(const ExportSource& source, std::size_t records,
                                           std::string_view extension);

// How a table's lines end, and whether it opens with comment lines ("# file: …"), which a
// spreadsheet reads as rows of data.
struct CsvLayout {
  std::string_view LineEnd = "\n";
  bool CommentLines = true;
};
// The line end of this system's text files: CRLF on Windows, LF elsewhere.
#ifdef _WIN32
inline constexpr std::string_view kSystemLineEnd = "\r\n";
#else
inline constexpr std::string_view kSystemLineEnd = "\n";
#endif

// The centre of channel (from 0) in the plot's quantity: the double nearest to the start plus
// channel + ½ channel widths, worked out from the header's own numbers in extended precision,
// so that a channel a fifth of a second wide is centred at 0.7, not 0.7000000000000001.
[[nodiscard]] double ChannelCentre(const RecordCounts& counts, std::size_t channel);

// What the saved column holds for counts whose save fails: the failure itself, so that a
// table read without its comment lines still says why.
[[nodiscard]] std::string SavedFailureText(const RecordCounts& counts);

// The record's channels as comma-separated text: three lines of "# file", "# record" and
// "# output" (with layout.CommentLines), a line of column names, then one line per channel:
// its number from 1, ChannelCentre in the plot's quantity (shortest decimal that reads back,
// '.' as the point), the stored count and the saved count: empty when there are none, the
// SavedFailureText when the save fails. Each line ends in layout.LineEnd.
[[nodiscard]] std::string CountsCsv(const ExportSource& source, const RecordCounts& counts,
                                    const CsvLayout& layout);
[[nodiscard]] std::string CountsCsv(const ExportSource& source, const RecordCounts& counts);

// One record of a long table: its number and counts.
struct RecordChannels {
  std::int64_t Record = 0;
  RecordCounts Counts;
};

// Many records in one long table, one line per channel of each, in the order given: the
// comment lines "# file" and "# output" (with layout.CommentLines), then the columns file,
// record, channel, time (s), temperature (°C), stored and saved; of the two quantities each
// line fills the record's own and leaves the other empty. A field holding a comma, a quote or
// a line end is quoted, its quotes doubled.
[[nodiscard]] std::string ChannelsCsv(const ExportSource& source, const std::vector<RecordChannels>& records,
                                      const CsvLayout& layout);

}  // namespace binx::app
