#include "plot_export.h"

#include "count_plot_content.h"
#include "dead_time_text.h"
#include "path_text.h"

#include "core/binx_layout.h"
#include "core/extended_float.h"

#include <charconv>
#include <cmath>
#include <filesystem>

namespace binx::app {

namespace {

std::string Shortest(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return {buffer, result.ptr};
}

std::string SettingsInName(const ExportSource& source) {
  if (!source.ApplyCorrection) return "uncorrected";
  return source.DeadTimeNs ? ExactDeadTimeText(*source.DeadTimeNs) + "ns" : "nodeadtime";
}

std::string Stem(const ExportSource& source) {
  // A path made from a plain string would read it in the ANSI code page on Windows.
  return Utf8Text(PathFromUtf8(source.FileName).stem());
}

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string SavedCell(const RecordCounts& counts, std::size_t channel, const std::string& failure) {
  if (counts.Saved.size() == counts.Stored.size()) return std::to_string(counts.Saved[channel]);
  return failure;
}

}  // namespace

std::string ExactDeadTimeText(double deadTimeNs) { return Shortest(deadTimeNs); }

std::string OutputSettingsText(const ExportSource& source) {
  if (!source.ApplyCorrection) return "uncorrected";
  if (!source.DeadTimeNs) return "no dead time";
  return "corrected with " + ExactDeadTimeText(*source.DeadTimeNs) + " ns";
}

std::string ExportFileName(const ExportSource& source, std::string_view extension) {
  return Stem(source) + "_record" + std::to_string(source.Record) + "_" + SettingsInName(source) + "." +
         std::string(extension);
}

std::string ChannelsFileName(const ExportSource& source, std::size_t records, std::string_view extension) {
  return Stem(source) + "_" + std::to_string(records) + (records == 1 ? "record_" : "records_") +
         SettingsInName(source) + "." + std::string(extension);
}

double ChannelCentre(const RecordCounts& counts, std::size_t channel) {
  const RecordHeader& header = counts.Header;
  const ChannelAbscissa abscissa = AbscissaOf(counts);
  // A ramp's time (its duration over the rate) is already a rounded quotient; so is a channel
  // time that failed (0 then). Only the plain ranges have a centre exact to the division.
  const bool plainTime = abscissa.Quantity == XQuantity::Seconds && !IsRampType(header.MeasType) &&
                         counts.Time.Fault == FpFault::None;
  if (header.PointCount <= 0 || !std::isfinite(header.RangeStart) || !std::isfinite(header.RangeEnd) ||
      (abscissa.Quantity != XQuantity::Celsius && !plainTime)) {
    return abscissa.At(channel);
  }
  ExtendedPrecisionScope precision;
  const Extended start = header.RangeStart;
  const Extended width = static_cast<Extended>(header.RangeEnd) - start;
  const Extended halves = 2.0L * static_cast<Extended>(header.PointCount);
  const Extended odd = 2.0L * static_cast<Extended>(channel) + 1.0L;
  const Extended origin = abscissa.Quantity == XQuantity::Celsius ? start : 0.0L;
  // Over the whole range at once: a width times the channel would carry the width's rounding.
  return static_cast<double>((origin * halves + odd * width) / halves);
}

std::string SavedFailureText(const RecordCounts& counts) {
  if (!counts.RewriteError) return {};
  return std::string("not saved: ") + counts.RewriteError->what();
}

std::string CountsCsv(const ExportSource& source, const RecordCounts& counts, const CsvLayout& layout) {
  const ChannelAbscissa abscissa = AbscissaOf(counts);
  const std::string end(layout.LineEnd);
  std::string text;
  if (layout.CommentLines) {
    text = "# file: " + source.FileName + end + "# record: " + std::to_string(source.Record) + end +
           "# output: " + OutputSettingsText(source) + end;
  }
  text += "channel," + std::string(ColumnTitle(abscissa.Quantity)) + ",stored,saved" + end;
  const std::string failure = CsvField(SavedFailureText(counts));
  for (std::size_t i = 0; i < counts.Stored.size(); ++i) {
    text += std::to_string(i + 1) + "," + Shortest(ChannelCentre(counts, i)) + "," + std::to_string(counts.Stored[i]) +
            "," + SavedCell(counts, i, failure) + end;
  }
  return text;
}

std::string CountsCsv(const ExportSource& source, const RecordCounts& counts) {
  return CountsCsv(source, counts, CsvLayout{});
}

std::string ChannelsCsv(const ExportSource& source, const std::vector<RecordChannels>& records,
                        const CsvLayout& layout) {
  const std::string end(layout.LineEnd);
  std::string text;
  if (layout.CommentLines) {
    text = "# file: " + source.FileName + end + "# output: " + OutputSettingsText(source) + end;
  }
  text += "file,record,channel," + std::string(ColumnTitle(XQuantity::Seconds)) + "," +
          ColumnTitle(XQuantity::Celsius) + ",stored,saved" + end;
  const std::string file = CsvField(source.FileName);
  for (const RecordChannels& record : records) {
    const RecordCounts& counts = record.Counts;
    const bool celsius = AbscissaOf(counts).Quantity == XQuantity::Celsius;
    const std::string failure = CsvField(SavedFailureText(counts));
    const std::string lead = file + "," + std::to_string(record.Record) + ",";
    for (std::size_t i = 0; i < counts.Stored.size(); ++i) {
      const std::string x = Shortest(ChannelCentre(counts, i));
      text += lead + std::to_string(i + 1) + "," + (celsius ? "," + x : x + ",") + "," +
              std::to_string(counts.Stored[i]) + "," + SavedCell(counts, i, failure) + end;
    }
  }
  return text;
}

}  // namespace binx::app
