#include "records_table.h"

#include "app/dead_time_text.h"
#include "app/record_counts.h"
#include "core/record_report.h"

#include <ostream>

namespace binx::cli {

namespace {

const char* RewritableText(const RecordReport& report) {
  if (!report.Correctable) return "-";
  return report.ChannelTimeFails ? "no" : "yes";
}

}  // namespace

void WriteRecordRows(FileImage& image, std::int32_t binVersion, std::ostream& out, std::string_view linePrefix) {
  ReportRecords(image, binVersion, [&](const RecordReport& r) {
    out << linePrefix << r.Number << '\t' << r.Offset << '\t' << static_cast<int>(r.MeasType) << '\t'
        << app::RecordTypeName(r) << '\t' << r.PointCount << '\t' << (r.Correctable ? "yes" : "no")
        << '\t' << static_cast<int>(r.DTenabled) << '\t'
        << app::FormatFixed(static_cast<double>(r.DeadTime) * 1e9, 3, ".") << '\t'
        << app::AgreementText(r.Agreement) << '\t' << RewritableText(r) << '\n';
  });
}

}  // namespace binx::cli
