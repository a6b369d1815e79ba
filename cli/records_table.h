#pragma once

#include "core/record_report.h"

#include <string>
#include <string_view>

namespace binx::cli {

// The row of column names above the records, with its newline.
inline constexpr std::string_view RecordColumnNames =
    "record\toffset\ttype\tname\tpoints\tcorrectable\tdt_enabled\tdead_time_ns\tagrees\trewritable\n";

// Appends the tab-separated row of one record, after linePrefix and with its newline, to rows.
// The last column tells whether a rewrite can compute the record's channel time, as the core's
// report says.
void AppendRecordRow(std::string& rows, const RecordReport& report, std::string_view linePrefix);

}  // namespace binx::cli
