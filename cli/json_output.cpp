#include "json_output.h"

#include "app/error_text.h"
#include "app/record_counts.h"
#include "app/app_messages.h"

#include <cmath>

namespace binx::cli {

namespace {

// JSON has no words for NaN and the infinities: the numbers are null, and a key says which.
void PutDeadTime(Json& object, float seconds) {
  const double exact = static_cast<double>(seconds);
  if (std::isfinite(exact)) {
    object["dead_time_s"] = exact;
    object["dead_time_ns"] = exact * 1e9;
    return;
  }
  object["dead_time_s"] = nullptr;
  object["dead_time_ns"] = nullptr;
  object["dead_time_nonfinite"] = std::isnan(exact) ? "nan" : exact > 0 ? "inf" : "-inf";
}

Json Agreement(ReferenceAgreement agreement) {
  switch (agreement) {
    case ReferenceAgreement::Reference:
      return "ref";
    case ReferenceAgreement::Agrees:
      return "yes";
    case ReferenceAgreement::Differs:
      return "no";
    case ReferenceAgreement::NotComparable:
      return "not_comparable";
    case ReferenceAgreement::NotCorrectable:
      break;
  }
  return nullptr;
}

}  // namespace

Json SurveyObject(std::string_view file, std::int32_t binVersion, const DeadTimeSurvey& survey) {
  Json object;
  object["file"] = file;
  object["bin_version"] = binVersion;
  object["consistent"] = survey.Consistent;
  object["found"] = survey.Found;
  if (survey.Found) {
    object["dt_enabled"] = survey.RefDTenabled;
    PutDeadTime(object, survey.RefDeadTime);
  } else {
    object["dt_enabled"] = nullptr;
    object["dead_time_s"] = nullptr;
    object["dead_time_ns"] = nullptr;
  }
  object["verdict"] = survey.Consistent ? app::messages::VerdictConsistent : app::messages::VerdictNotConsistent;
  return object;
}

Json RecordObject(const RecordReport& report) {
  Json object;
  object["number"] = report.Number;
  object["offset"] = report.Offset;
  object["type"] = report.MeasType;
  object["rectype"] = report.RecType ? Json(*report.RecType) : Json(nullptr);
  const std::string_view name = app::RecordTypeName(report);
  object["name"] = name == "-" ? Json(nullptr) : Json(name);
  object["points"] = report.PointCount;
  object["correctable"] = report.Correctable;
  object["dt_enabled"] = report.DTenabled;
  PutDeadTime(object, report.DeadTime);
  object["agrees"] = Agreement(report.Agreement);
  object["rewritable"] = report.Correctable ? Json(!report.ChannelTimeFails) : Json(nullptr);
  return object;
}

void AddError(Json& object, std::string_view message, std::optional<ErrorKind> kind) {
  object["error"] = app::WithFullStop(message);
  if (kind) object["error_kind"] = ErrorKindName(*kind);
}

const char* ErrorKindName(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::StreamRead:
      return "stream_read";
    case ErrorKind::StreamWrite:
      return "stream_write";
    case ErrorKind::RangeCheck:
      return "range_check";
    case ErrorKind::InvalidOperation:
      return "invalid_operation";
    case ErrorKind::DivisionByZero:
      return "division_by_zero";
    case ErrorKind::Overflow:
      return "overflow";
    case ErrorKind::OutOfMemory:
      return "out_of_memory";
    case ErrorKind::CountOutOfRange:
      return "count_out_of_range";
    case ErrorKind::UnsupportedVersion:
      return "unsupported_version";
    case ErrorKind::CannotOpen:
      return "cannot_open";
    case ErrorKind::CannotCreate:
      return "cannot_create";
    case ErrorKind::InvalidNumberText:
      return "invalid_number_text";
  }
  return "unknown";
}

namespace {

std::string ScalarText(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

RecordsObjectWriter::RecordsObjectWriter(std::string& text, std::string_view file, std::int32_t binVersion, int indent)
    : text_(text), margin_(static_cast<std::size_t>(indent) * 2, ' '), indent_(indent) {
  text_ += margin_ + "{\n" + margin_ + "  \"file\": " + ScalarText(file) + ",\n" + margin_ +
           "  \"bin_version\": " + std::to_string(binVersion) + ",\n" + margin_ + "  \"records\": [";
}

void RecordsObjectWriter::Add(const RecordReport& report) {
  text_ += anyRecords_ ? ",\n" : "\n";
  text_ += JsonText(RecordObject(report), indent_ + 2);
  anyRecords_ = true;
}

void RecordsObjectWriter::End(const app::Failure* failure) {
  if (anyRecords_) text_ += "\n" + margin_ + "  ";
  text_ += ']';
  if (failure != nullptr) {
    Json error;
    AddError(error, failure->Message, failure->Kind);
    for (const auto& member : error.items()) {
      text_ += ",\n" + margin_ + "  " + ScalarText(member.key()) + ": " + ScalarText(member.value());
    }
  }
  text_ += "\n" + margin_ + "}";
}

std::string JsonText(const Json& object, int indent) {
  // A name is whatever bytes the file system holds; the library would throw at the first one
  // that is not UTF-8.
  const std::string text = object.dump(2, ' ', false, Json::error_handler_t::replace);
  if (indent == 0) return text;
  const std::string margin(static_cast<std::size_t>(indent) * 2, ' ');
  std::string indented = margin;
  for (const char c : text) {
    indented += c;
    // A string holds no raw newline: each one here ends a line of the layout.
    if (c == '\n') indented += margin;
  }
  return indented;
}

}  // namespace binx::cli
