#pragma once

#include "json_output.h"

#include "app/rewrite_report.h"

namespace binx::cli {

// program, program_version, input and output (each name, size_bytes, sha256), stored (each
// dt_enabled, dead_time_s, dead_time_ns, records), new_dead_time_ns (as typed) and
// new_dead_time_s (as stored; both null without a correction), correctable_records,
// records_changed, line, warnings (each record, kind, text) and note, the sentence on DTenabled.
[[nodiscard]] Json RewriteReportObject(const app::RewriteReport& report);

}  // namespace binx::cli
