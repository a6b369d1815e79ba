#include "rewrite_report.h"

#include "dead_time_text.h"
#include "sha256.h"

#include "core/dead_time_rewrite.h"

#include <bit>
#include <charconv>
#include <cmath>

namespace binx::app {

ReportedFile ReportedFileOf(std::string name, std::span<const std::uint8_t> bytes) {
  return {std::move(name), static_cast<std::int64_t>(bytes.size()), Sha256Hex(bytes)};
}

RewriteReport MakeRewriteReport(ReportedFile input, ReportedFile output, const RecordListing& listing,
                                const FileImpact& impact, const ImpactSettings& settings) {
  RewriteReport report;
  report.Input = std::move(input);
  report.Output = std::move(output);
  report.ProgramVersion = BINX_VERSION;
  for (const ListedRecord& record : listing.Records) {
    if (!record.Report.Correctable) continue;
    const auto bits = std::bit_cast<std::uint32_t>(record.Report.DeadTime);
    bool found = false;
    for (StoredCorrection& pair : report.Stored) {
      if (pair.DTenabled == record.Report.DTenabled && std::bit_cast<std::uint32_t>(pair.DeadTime) == bits) {
        ++pair.Records;
        found = true;
        break;
      }
    }
    if (!found) report.Stored.push_back({record.Report.DTenabled, record.Report.DeadTime, 1});
  }
  report.ApplyCorrection = settings.ApplyCorrection;
  if (settings.ApplyCorrection && settings.RequestedDeadTimeNs) {
    report.RequestedDeadTimeNs = settings.RequestedDeadTimeNs;
    try {
      report.NewDeadTime = NewDeadTimeFor(*settings.RequestedDeadTimeNs);
    } catch (const BinxError&) {
      // A dead time the rewrite cannot narrow stops it before any record: no file to report.
    }
  }
  report.CorrectableRecords = impact.CorrectableRecords;
  report.RecordsChanged = impact.RecordsChanged;
  report.Line = ImpactLine(impact, settings, ".");
  for (const RecordImpact& r : impact.Records) {
    for (const ImpactWarning& w : r.Warnings) report.Warnings.push_back({r.Number, w});
  }
  return report;
}

namespace {

std::string Shortest(Extended value, std::string_view separator) {
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  std::string text(buffer, end);
  if (const auto dot = text.find('.'); dot != std::string::npos) text.replace(dot, 1, separator);
  return text;
}

// A stored dead time in nanoseconds, exact: the float times 10^9 is exact in double.
std::string Nanoseconds(float seconds, std::string_view separator) {
  const double ns = static_cast<double>(seconds) * 1e9;
  if (std::isnan(ns)) return "nan";
  if (std::isinf(ns)) return ns > 0 ? "inf" : "-inf";
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, ns).ptr;
  std::string text(buffer, end);
  if (const auto dot = text.find('.'); dot != std::string::npos) text.replace(dot, 1, separator);
  return text;
}

std::string Records(std::int64_t n) { return std::to_string(n) + (n == 1 ? " record" : " records"); }

}  // namespace

const char* CorrectedFileNote() {
  return "A file corrected by this program has DTenabled 1 and the dead time in each corrected record; other tools "
         "may ignore DTenabled and correct the counts a second time.";
}

std::string RewriteReportText(const RewriteReport& r, std::string_view separator) {
  std::string text = "Dead-time rewrite by binx-deadtime " + r.ProgramVersion + "\n\n";
  const auto file = [&](const char* label, const ReportedFile& f) {
    text += std::string(label) + f.Name + "\n";
    text += "  size:    " + std::to_string(f.Size) + " bytes\n";
    text += "  SHA-256: " + f.Sha256 + "\n";
  };
  file("Input:  ", r.Input);
  file("Output: ", r.Output);
  text += "\nStored before the rewrite (DTenabled, dead time), of " + Records(r.CorrectableRecords) +
          " that take a correction:\n";
  if (r.Stored.empty()) text += "  none\n";
  for (const StoredCorrection& pair : r.Stored) {
    text += "  " + std::to_string(pair.DTenabled) + ", " + Nanoseconds(pair.DeadTime, separator) + " ns: " +
            Records(pair.Records) + "\n";
  }
  if (r.ApplyCorrection && r.RequestedDeadTimeNs) {
    text += "New dead time: " + Shortest(*r.RequestedDeadTimeNs, separator) + " ns";
    if (r.NewDeadTime) text += ", stored as " + Nanoseconds(*r.NewDeadTime, separator) + " ns (DTenabled 1)";
    text += "\n";
  } else {
    text += "New dead time: none, counts stored uncorrected (DTenabled 0)\n";
  }
  text += "Records whose counts changed: " + std::to_string(r.RecordsChanged) + " of " +
          std::to_string(r.CorrectableRecords) + "\n\n";
  text += r.Line + ".\n";
  if (!r.Warnings.empty()) {
    text += "\nWarnings:\n";
    for (const RecordWarning& w : r.Warnings) text += "  record " + std::to_string(w.Record) + ": " + w.Warning.Text + "\n";
  }
  text += "\n" + std::string(CorrectedFileNote()) + "\n";
  return text;
}

}  // namespace binx::app
