#include "records_table.h"

#include "app/dead_time_text.h"
#include "core/record_report.h"

#include <array>
#include <ostream>

namespace binx::cli {

namespace {

const char* MeasTypeName(std::uint8_t measType) {
  static constexpr std::array<const char*, 14> names{
      "TL", "OSL", "IRSL", "M-IR", "M-VIS", "TOL", "TRPOSL", "RIR", "RBR", "USER", "POSL", "SGOSL", "RL", "XRF"};
  return measType < names.size() ? names[measType] : "-";
}

const char* AgreementText(ReferenceAgreement agreement) {
  switch (agreement) {
    case ReferenceAgreement::Reference: return "ref";
    case ReferenceAgreement::Agrees: return "yes";
    case ReferenceAgreement::Differs:
    case ReferenceAgreement::NotComparable: return "no";
    case ReferenceAgreement::NotCorrectable: break;
  }
  return "-";
}

const char* RewritableText(const RecordReport& report) {
  if (!report.Correctable) return "-";
  return report.ChannelTimeFails ? "no" : "yes";
}

}  // namespace

void WriteRecordsTable(FileImage& image, std::int32_t binVersion, std::ostream& out) {
  out << "record\toffset\ttype\tname\tpoints\tcorrectable\tdt_enabled\tdead_time_ns\tagrees\trewritable\n";
  ReportRecords(image, binVersion, [&](const RecordReport& r) {
    out << r.Number << '\t' << r.Offset << '\t' << static_cast<int>(r.MeasType) << '\t'
        << MeasTypeName(r.MeasType) << '\t' << r.PointCount << '\t' << (r.Correctable ? "yes" : "no")
        << '\t' << static_cast<int>(r.DTenabled) << '\t'
        << app::FormatFixed(static_cast<double>(r.DeadTime) * 1e9, 3, ".") << '\t'
        << AgreementText(r.Agreement) << '\t' << RewritableText(r) << '\n';
  });
}

}  // namespace binx::cli
