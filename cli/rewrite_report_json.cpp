#include "rewrite_report_json.h"

#include "impact_rows.h"

#include <cmath>

namespace binx::cli {

namespace {

Json FileObject(const app::ReportedFile& file) {
  return Json{{"name", file.Name}, {"size_bytes", file.Size}, {"sha256", file.Sha256}};
}

Json Finite(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

}  // namespace

Json RewriteReportObject(const app::RewriteReport& report) {
  Json object;
  object["program"] = "binx-deadtime";
  object["program_version"] = report.ProgramVersion;
  object["input"] = FileObject(report.Input);
  object["output"] = FileObject(report.Output);
  Json stored = Json::array();
  for (const app::StoredCorrection& pair : report.Stored) {
    const double seconds = static_cast<double>(pair.DeadTime);
    stored.push_back(Json{{"dt_enabled", pair.DTenabled},
                          {"dead_time_s", Finite(seconds)},
                          {"dead_time_ns", Finite(seconds * 1e9)},
                          {"records", pair.Records}});
  }
  object["stored"] = std::move(stored);
  object["new_dead_time_ns"] =
      report.RequestedDeadTimeNs ? Finite(static_cast<double>(*report.RequestedDeadTimeNs)) : Json(nullptr);
  object["new_dead_time_s"] = report.NewDeadTime ? Finite(static_cast<double>(*report.NewDeadTime)) : Json(nullptr);
  object["correctable_records"] = report.CorrectableRecords;
  object["records_changed"] = report.RecordsChanged;
  object["line"] = report.Line;
  Json warnings = Json::array();
  for (const app::RecordWarning& w : report.Warnings) {
    warnings.push_back(Json{{"record", w.Record}, {"kind", ImpactWarningKindName(w.Warning.Kind)}, {"text", w.Warning.Text}});
  }
  object["warnings"] = std::move(warnings);
  object["note"] = app::CorrectedFileNote();
  return object;
}

}  // namespace binx::cli
