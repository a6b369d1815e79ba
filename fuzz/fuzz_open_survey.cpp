#include "fuzz_checks.h"

#include "app/dead_time_text.h"
#include "app/open_workflow.h"
#include "cli/records_table.h"
#include "core/binx_error.h"
#include "core/binx_layout.h"
#include "core/dead_time_survey.h"
#include "core/extended_float.h"
#include "core/file_image.h"
#include "core/messages.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

// The bytes of a BINX file, opened as the main window opens one: survey and verdict text,
// then the command line's listing of the records.
namespace binx::fuzz {
namespace {

// One listed record as a walk of our own sees it.
struct ExpectedRow {
  std::int64_t Offset = 0;
  RecordHeader Header;
  std::string Agrees;  // "ref", "yes", "no", or "-" for a record that is not correctable
};

// What opening the bytes must give, from a walk of its own rather than the core's.
struct ExpectedOpen {
  std::vector<ExpectedRow> Rows;         // every record the walk accepted, in file order
  std::optional<std::string> WalkError;  // why the walk itself fails
  std::optional<std::string> SurveyError;
  DeadTimeSurvey Survey;
};

std::string AgreementOf(const RecordHeader& header, const DeadTimeSurvey& reference) {
  const bool same = header.DTenabled == reference.RefDTenabled && !std::isnan(header.DeadTime) &&
                    !std::isnan(reference.RefDeadTime) && header.DeadTime == reference.RefDeadTime;
  return same ? "yes" : "no";
}

ExpectedOpen ExpectOpen(std::span<const std::uint8_t> bytes, const HeaderLayout& layout) {
  ExpectedOpen expected;
  FileImage image = FileImage::FromBytes(bytes);
  const auto size = static_cast<std::int64_t>(bytes.size());
  DeadTimeSurvey& survey = expected.Survey;
  std::int64_t position = 0;
  do {
    if (position > size || size - position < layout.HeaderSize) {
      expected.WalkError = messages::StreamRead;
      break;
    }
    image.Seek(position);
    ExpectedRow row{position, ReadRecordHeader(image, layout), "-"};
    const RecordHeader& header = row.Header;
    if (header.PointCount < 0 || header.PointCount >= PointCountLimit) {
      expected.WalkError = messages::RangeCheck;
      break;
    }
    if (IsCorrectableType(header.MeasType)) {
      if (!survey.Found) {
        survey = {true, true, header.DTenabled, header.DeadTime};
        row.Agrees = "ref";
      } else {
        row.Agrees = AgreementOf(header, survey);
        if (header.DTenabled != survey.RefDTenabled) survey.Consistent = false;
        if (std::isnan(header.DeadTime) || std::isnan(survey.RefDeadTime)) {
          if (!expected.SurveyError) expected.SurveyError = messages::InvalidOperation;
        } else if (header.DeadTime != survey.RefDeadTime) {
          survey.Consistent = false;
        }
      }
    }
    expected.Rows.push_back(row);
    position += layout.HeaderSize + std::int64_t{4} * header.PointCount;
  } while (position < size);
  if (!expected.SurveyError) expected.SurveyError = expected.WalkError;
  return expected;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, start)) {
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}

void CheckDisplay(const DeadTimeSurvey& survey) {
  const bool showsDeadTime = survey.Consistent && survey.RefDTenabled == 1;
  try {
    const app::SurveyDisplay display = app::DisplayOf(survey, ".");
    BINX_FUZZ_REQUIRE(!(showsDeadTime && IsSignallingNaN(survey.RefDeadTime)));
    BINX_FUZZ_REQUIRE(display.Consistent == survey.Consistent);
    BINX_FUZZ_REQUIRE(display.Verdict ==
                      (survey.Consistent ? messages::VerdictConsistent : messages::VerdictNotConsistent));
    BINX_FUZZ_REQUIRE(display.ShowsDeadTime == showsDeadTime);
    BINX_FUZZ_REQUIRE(display.DeadTimeText.empty() != showsDeadTime);
    if (showsDeadTime && std::isfinite(survey.RefDeadTime)) {
      // The text must read back as the stored dead time to its one decimal.
      const double nanoseconds = static_cast<double>(survey.RefDeadTime) * 1e9;
      const Extended shown = app::ParseDeadTimeNs(display.DeadTimeText, ".");
      BINX_FUZZ_REQUIRE(std::fabs(shown - nanoseconds) <= 0.05L + std::fabs(nanoseconds) * 0x1p-62L);
    }
  } catch (const BinxError& e) {
    BINX_FUZZ_REQUIRE(IsCoreMessage(e.what()));
    BINX_FUZZ_REQUIRE(showsDeadTime && IsSignallingNaN(survey.RefDeadTime));
    BINX_FUZZ_REQUIRE(std::string_view(e.what()) == messages::InvalidOperation);
  }
}

void CheckSurvey(FileImage& image, std::int32_t version, const ExpectedOpen& expected) {
  try {
    const DeadTimeSurvey survey = SurveyDeadTime(image, version);
    BINX_FUZZ_REQUIRE(!expected.SurveyError);
    BINX_FUZZ_REQUIRE(survey.Found == expected.Survey.Found);
    BINX_FUZZ_REQUIRE(survey.Consistent == expected.Survey.Consistent);
    if (survey.Found) {
      BINX_FUZZ_REQUIRE(survey.RefDTenabled == expected.Survey.RefDTenabled);
      BINX_FUZZ_REQUIRE(std::bit_cast<std::uint32_t>(survey.RefDeadTime) ==
                        std::bit_cast<std::uint32_t>(expected.Survey.RefDeadTime));
    }
    BINX_FUZZ_REQUIRE(image.Position() >= image.Size());
    CheckDisplay(survey);
  } catch (const BinxError& e) {
    BINX_FUZZ_REQUIRE(IsCoreMessage(e.what()));
    BINX_FUZZ_REQUIRE(expected.SurveyError && *expected.SurveyError == e.what());
  }
}

// The listing never stops at a NaN, only where the walk does, and keeps the rows it wrote.
void CheckRecordsTable(FileImage& image, std::int32_t version, const ExpectedOpen& expected) {
  std::ostringstream out;
  try {
    cli::WriteRecordsTable(image, version, out);
    BINX_FUZZ_REQUIRE(!expected.WalkError);
  } catch (const BinxError& e) {
    BINX_FUZZ_REQUIRE(IsCoreMessage(e.what()));
    BINX_FUZZ_REQUIRE(expected.WalkError && *expected.WalkError == e.what());
  }
  const std::string table = out.str();
  std::vector<std::string_view> lines = Split(table, '\n');
  BINX_FUZZ_REQUIRE(lines.size() >= 2 && lines.back().empty());
  lines.pop_back();
  BINX_FUZZ_REQUIRE(lines.size() == expected.Rows.size() + 1);
  for (std::size_t i = 0; i < expected.Rows.size(); ++i) {
    const ExpectedRow& row = expected.Rows[i];
    const std::vector<std::string_view> fields = Split(lines[i + 1], '\t');
    BINX_FUZZ_REQUIRE(fields.size() == 9);
    BINX_FUZZ_REQUIRE(fields[0] == std::to_string(i + 1));
    BINX_FUZZ_REQUIRE(fields[1] == std::to_string(row.Offset));
    BINX_FUZZ_REQUIRE(fields[2] == std::to_string(row.Header.MeasType));
    BINX_FUZZ_REQUIRE(fields[4] == std::to_string(row.Header.PointCount));
    BINX_FUZZ_REQUIRE(fields[5] == (IsCorrectableType(row.Header.MeasType) ? "yes" : "no"));
    BINX_FUZZ_REQUIRE(fields[6] == std::to_string(row.Header.DTenabled));
    BINX_FUZZ_REQUIRE(fields[8] == row.Agrees);
  }
}

}  // namespace
}  // namespace binx::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace binx;
  if (size < 2) return 0;
  const std::span<const std::uint8_t> input(data, size);
  const std::int32_t version = ReadVersionWord(input.first<2>());
  const HeaderLayout* layout = LayoutFor(version);
  if (layout == nullptr) return 0;

  const fuzz::ExpectedOpen expected = fuzz::ExpectOpen(input, *layout);
  FileImage image = FileImage::FromBytes(input);
  fuzz::CheckSurvey(image, version, expected);
  BINX_FUZZ_REQUIRE(std::ranges::equal(image.Bytes(), input));
  fuzz::CheckRecordsTable(image, version, expected);
  BINX_FUZZ_REQUIRE(std::ranges::equal(image.Bytes(), input));
  return 0;
}
