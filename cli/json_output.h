#pragma once

#include "core/binx_error.h"
#include "core/dead_time_survey.h"
#include "core/record_report.h"

#include "app/failure.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The objects of "--format json", one per file. Keys keep the order they are put in.
namespace binx::cli {

using Json = nlohmann::ordered_json;

// file, bin_version, consistent, found, dt_enabled, dead_time_s, dead_time_ns (with
// dead_time_nonfinite where the dead time is not a finite number), verdict. The dead time and
// DTenabled byte are those of the first correctable record, null when none was found.
[[nodiscard]] Json SurveyObject(std::string_view file, std::int32_t binVersion, const DeadTimeSurvey& survey);

// number, offset, type, name, points, correctable, dt_enabled, dead_time_s, dead_time_ns
// (and dead_time_nonfinite), agrees, rewritable.
[[nodiscard]] Json RecordObject(const RecordReport& report);

// Adds "error", the message as the line on standard error says it, and "error_kind", the
// program's name for that kind of failure where it has one.
void AddError(Json& object, std::string_view message, std::optional<ErrorKind> kind);

// "stream_read", "cannot_open", ... for each kind.
[[nodiscard]] const char* ErrorKindName(ErrorKind kind);

// The records object of one file (file, bin_version, records, and error and error_kind when
// the listing stops) written as text piece by piece while the records are walked, so that the
// listing of a big file never stands whole in memory; the same text as JsonText of the whole
// object. Each piece is appended to text, which the caller may empty between them.
class RecordsObjectWriter {
 public:
  RecordsObjectWriter(std::string& text, std::string_view file, std::int32_t binVersion, int indent);
  void Add(const RecordReport& report);
  // The end of the object; with failure, why the listing stopped.
  void End(const app::Failure* failure);

  // The text of the dead time last written, by the bits of its float.
  struct DeadTimeText {
    std::optional<std::uint32_t> Bits;
    std::string Seconds;
    std::string Nanoseconds;
  };

 private:
  std::string& text_;
  std::string margin_;
  std::string recordMargin_;
  DeadTimeText lastDeadTime_;
  bool anyRecords_ = false;
};

// An object written field by field at the end of text, laid out as JsonText lays out the same
// object whose first line starts with margin: the braces when it is made and destroyed, a member
// per call. Numbers are written as the library writes them, null where not finite; text is
// escaped as the library escapes it.
class JsonObjectText {
 public:
  JsonObjectText(std::string& text, std::string_view margin);
  ~JsonObjectText();
  JsonObjectText(const JsonObjectText&) = delete;
  JsonObjectText& operator=(const JsonObjectText&) = delete;

  void Integer(std::string_view key, std::int64_t value);
  void Number(std::string_view key, double value);
  void Boolean(std::string_view key, bool value) { Raw(key, value ? "true" : "false"); }
  void Null(std::string_view key) { Raw(key, "null"); }
  void Text(std::string_view key, std::string_view value);
  // value as it stands, already JSON.
  void Raw(std::string_view key, std::string_view value);
  // An array of count objects, each written by each(JsonObjectText&, index).
  template <class Each>
  void Objects(std::string_view key, std::size_t count, const Each& each) {
    Key(key);
    if (count == 0) {
      text_ += "[]";
      return;
    }
    text_ += '[';
    const std::string elementMargin = std::string(margin_) + "    ";
    for (std::size_t i = 0; i < count; ++i) {
      text_ += i == 0 ? "\n" : ",\n";
      JsonObjectText element(text_, elementMargin);
      each(element, i);
    }
    text_ += '\n';
    text_ += margin_;
    text_ += "  ]";
  }

 private:
  void Key(std::string_view key);

  std::string& text_;
  std::string_view margin_;
  bool first_ = true;
};

// The object as text, each line indented by indent levels of two spaces, so that it can stand
// inside an array; without a newline at its end. Bytes that are not UTF-8
// in a name come out as U+FFFD.
[[nodiscard]] std::string JsonText(const Json& object, int indent);

}  // namespace binx::cli
