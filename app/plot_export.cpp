#include "plot_export.h"

#include "count_plot_content.h"
#include "dead_time_text.h"
#include "path_text.h"

#include <charconv>
#include <filesystem>

namespace binx::app {

namespace {

std::string Shortest(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return {buffer, result.ptr};
}

}  // namespace

std::string OutputSettingsText(const ExportSource& source) {
  if (!source.ApplyCorrection) return "uncorrected";
  if (!source.DeadTimeNs) return "no dead time";
  return "corrected with " + FormatFixed(*source.DeadTimeNs, 1, ".") + " ns";
}

std::string ExportFileName(const ExportSource& source, std::string_view extension) {
  // A path made from a plain string would read it in the ANSI code page on Windows.
  const std::string stem = Utf8Text(PathFromUtf8(source.FileName).stem());
  std::string settings = "uncorrected";
  if (source.ApplyCorrection) settings = source.DeadTimeNs ? FormatFixed(*source.DeadTimeNs, 1, ".") + "ns" : "nodeadtime";
  return stem + "_record" + std::to_string(source.Record) + "_" + settings + "." + std::string(extension);
}

std::string CountsCsv(const ExportSource& source, const RecordCounts& counts) {
  const ChannelAbscissa abscissa = AbscissaOf(counts);
  std::string text = "# file: " + source.FileName + "\n# record: " + std::to_string(source.Record) +
                     "\n# output: " + OutputSettingsText(source) + "\nchannel," + ColumnTitle(abscissa.Quantity) +
                     ",stored,saved\n";
  const bool saved = counts.Saved.size() == counts.Stored.size();
  for (std::size_t i = 0; i < counts.Stored.size(); ++i) {
    text += std::to_string(i + 1) + "," + Shortest(abscissa.At(i)) + "," + std::to_string(counts.Stored[i]) + ",";
    if (saved) text += std::to_string(counts.Saved[i]);
    text += "\n";
  }
  return text;
}

}  // namespace binx::app
