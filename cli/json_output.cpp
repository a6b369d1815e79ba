#include "json_output.h"

#include "app/error_text.h"
#include "app/record_counts.h"
#include "app/app_messages.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>

namespace binx::cli {

namespace {

// JSON has no words for NaN and the infinities: the numbers are null, and a key says which.
const char* NonfiniteName(double value) { return std::isnan(value) ? "nan" : value > 0 ? "inf" : "-inf"; }

void PutDeadTime(Json& object, float seconds) {
  const double exact = static_cast<double>(seconds);
  if (std::isfinite(exact)) {
    object["dead_time_s"] = exact;
    object["dead_time_ns"] = exact * 1e9;
    return;
  }
  object["dead_time_s"] = nullptr;
  object["dead_time_ns"] = nullptr;
  object["dead_time_nonfinite"] = NonfiniteName(exact);
}

// Null (nullptr) for a record that is not compared.
const char* AgreementName(ReferenceAgreement agreement) {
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

Json Agreement(ReferenceAgreement agreement) {
  const char* name = AgreementName(agreement);
  return name != nullptr ? Json(name) : Json(nullptr);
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

// A record's object is written field by field: a listing has a few hundred thousand of them,
// and building each as a tree, then re-indenting its text, cost three times the rest of the
// listing. The library still formats the floating numbers and escapes any text that needs it,
// so that they read exactly as in the other objects.
JsonObjectText::JsonObjectText(std::string& text, std::string_view margin) : text_(text), margin_(margin) {
  text_ += margin_;
  text_ += '{';
}

JsonObjectText::~JsonObjectText() {
  text_ += '\n';
  text_ += margin_;
  text_ += '}';
}

void JsonObjectText::Integer(std::string_view key, std::int64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  Raw(key, std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void JsonObjectText::Raw(std::string_view key, std::string_view value) {
  Key(key);
  text_ += value;
}

void JsonObjectText::Number(std::string_view key, double value) {
  if (!std::isfinite(value)) {
    Null(key);
    return;
  }
  std::array<char, 64> digits{};
  const char* end = nlohmann::detail::to_chars(digits.data(), digits.data() + digits.size(), value);
  Raw(key, std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data())));
}

// The texts this program gives a record (type names, agreements) are plain ASCII words; any
// other text goes through the library's escaping.
void JsonObjectText::Text(std::string_view key, std::string_view value) {
  const bool plain = std::all_of(value.begin(), value.end(), [](char c) {
    return c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
  });
  if (!plain) {
    Raw(key, ScalarText(value));
    return;
  }
  Key(key);
  text_ += '"';
  text_ += value;
  text_ += '"';
}

void JsonObjectText::Key(std::string_view key) {
  text_ += first_ ? "\n" : ",\n";
  first_ = false;
  text_ += margin_;
  text_ += "  \"";
  text_ += key;
  text_ += "\": ";
}

namespace {

// A finite double as the library's serializer writes it, in its own shortest form: its dump()
// of each number alone cost more than the rest of the record.
std::string NumberText(double value) {
  std::array<char, 64> digits{};
  const char* end = nlohmann::detail::to_chars(digits.data(), digits.data() + digits.size(), value);
  return std::string(static_cast<const char*>(digits.data()), end);
}

// The same keys and values as PutDeadTime. The records of a file nearly always share their dead
// time, so the text of the last one is kept rather than made anew for each record.
void AddDeadTime(JsonObjectText& object, float seconds, RecordsObjectWriter::DeadTimeText& last) {
  const double exact = static_cast<double>(seconds);
  if (!std::isfinite(exact)) {
    object.Null("dead_time_s");
    object.Null("dead_time_ns");
    object.Text("dead_time_nonfinite", NonfiniteName(exact));
    return;
  }
  const auto bits = std::bit_cast<std::uint32_t>(seconds);
  if (!last.Bits || *last.Bits != bits) {
    last.Seconds = NumberText(exact);
    last.Nanoseconds = NumberText(exact * 1e9);
    last.Bits = bits;
  }
  object.Raw("dead_time_s", last.Seconds);
  object.Raw("dead_time_ns", last.Nanoseconds);
}

void AppendRecordObject(std::string& text, const RecordReport& report, std::string_view margin,
                        RecordsObjectWriter::DeadTimeText& lastDeadTime) {
  JsonObjectText object(text, margin);
  object.Integer("number", report.Number);
  object.Integer("offset", report.Offset);
  object.Integer("type", report.MeasType);
  if (report.RecType) {
    object.Integer("rectype", *report.RecType);
  } else {
    object.Null("rectype");
  }
  const std::string_view name = app::RecordTypeName(report);
  if (name == "-") {
    object.Null("name");
  } else {
    object.Text("name", name);
  }
  object.Integer("points", report.PointCount);
  object.Boolean("correctable", report.Correctable);
  object.Integer("dt_enabled", report.DTenabled);
  AddDeadTime(object, report.DeadTime, lastDeadTime);
  if (const char* agreement = AgreementName(report.Agreement); agreement != nullptr) {
    object.Text("agrees", agreement);
  } else {
    object.Null("agrees");
  }
  if (report.Correctable) {
    object.Boolean("rewritable", !report.ChannelTimeFails);
  } else {
    object.Null("rewritable");
  }
}

}  // namespace

RecordsObjectWriter::RecordsObjectWriter(std::string& text, std::string_view file, std::int32_t binVersion, int indent)
    : text_(text), margin_(static_cast<std::size_t>(indent) * 2, ' '), recordMargin_(margin_ + "    ") {
  text_ += margin_ + "{\n" + margin_ + "  \"file\": " + ScalarText(file) + ",\n" + margin_ +
           "  \"bin_version\": " + std::to_string(binVersion) + ",\n" + margin_ + "  \"records\": [";
}

void RecordsObjectWriter::Add(const RecordReport& report) {
  text_ += anyRecords_ ? ",\n" : "\n";
  AppendRecordObject(text_, report, recordMargin_, lastDeadTime_);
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
