#include "records_table.h"

#include "app/dead_time_text.h"
#include "app/record_counts.h"

namespace binx::cli {

namespace {

const char* RewritableText(const RecordReport& report) {
  if (!report.Correctable) return "-";
  return report.ChannelTimeFails ? "no" : "yes";
}

}  // namespace

void AppendRecordRow(std::string& rows, const RecordReport& r, std::string_view linePrefix) {
  const auto column = [&](std::string_view text) {
    rows += text;
    rows += '\t';
  };
  rows += linePrefix;
  column(std::to_string(r.Number));
  column(std::to_string(r.Offset));
  column(std::to_string(static_cast<int>(r.MeasType)));
  column(app::RecordTypeName(r));
  column(std::to_string(r.PointCount));
  column(r.Correctable ? "yes" : "no");
  column(std::to_string(static_cast<int>(r.DTenabled)));
  column(app::FormatFixed(static_cast<double>(r.DeadTime) * 1e9, 3, "."));
  column(app::AgreementText(r.Agreement));
  rows += RewritableText(r);
  rows += '\n';
}

}  // namespace binx::cli
