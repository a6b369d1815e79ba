#include "fuzz_checks.h"
#include "model_arithmetic.h"

#include "app/app_messages.h"
#include "app/dead_time_text.h"
#include "app/open_workflow.h"
#include "core/binx_error.h"
#include "core/binx_layout.h"
#include "core/dead_time_survey.h"
#include "core/extended_float.h"
#include "core/file_image.h"
#include "core/record_report.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The bytes of a BINX file, opened as the front ends open one: the survey and its verdict
// text, then the per-record report that the listings show.
namespace binx::fuzz {
namespace {

// One reported record as a walk of our own sees it.
struct ExpectedRow {
  std::int64_t Offset = 0;
  RecordHeader Header;
  bool Roi = false;
  ReferenceAgreement Agreement = ReferenceAgreement::NotCorrectable;
  bool ChannelTimeFails = false;
};

// What opening the bytes must give, from a walk of its own rather than the core's.
struct ExpectedOpen {
  std::vector<ExpectedRow> Rows;        // every record the walk accepted, in file order
  std::optional<ErrorKind> WalkError;   // why the walk itself fails
  std::optional<ErrorKind> SurveyError;
  DeadTimeSurvey Survey;
};

ReferenceAgreement AgreementOf(const RecordHeader& header, const DeadTimeSurvey& reference) {
  if (std::isnan(header.DeadTime) || std::isnan(reference.RefDeadTime)) return ReferenceAgreement::NotComparable;
  const bool same = header.DTenabled == reference.RefDTenabled && header.DeadTime == reference.RefDeadTime;
  return same ? ReferenceAgreement::Agrees : ReferenceAgreement::Differs;
}

bool ChannelTimeFails(const RecordHeader& header) {
  ExtendedPrecisionScope precision;
  try {
    (void)ModelChannelTime(header);
    return false;
  } catch (const BinxError&) {
    return true;
  }
}

// Only version 8 has RECTYPE, its byte 14; 128 there is a record of 504-byte region
// definitions, never corrected, whatever its MeasType byte says.
bool IsRoiAt(std::span<const std::uint8_t> bytes, std::int32_t version, std::int64_t position) {
  return version == 8 && bytes[static_cast<std::size_t>(position) + 14] == 128;
}

ExpectedOpen ExpectOpen(std::span<const std::uint8_t> bytes, std::int32_t version, const HeaderLayout& layout) {
  ExpectedOpen expected;
  FileImage image = FileImage::FromBytes(bytes);
  const auto size = static_cast<std::int64_t>(bytes.size());
  DeadTimeSurvey& survey = expected.Survey;
  std::int64_t position = 0;
  do {
    if (position > size || size - position < layout.HeaderSize) {
      expected.WalkError = ErrorKind::StreamRead;
      break;
    }
    image.Seek(position);
    ExpectedRow row{position, ReadRecordHeader(image, layout), IsRoiAt(bytes, version, position)};
    const RecordHeader& header = row.Header;
    if (header.PointCount < 0 || header.PointCount >= PointCountLimit) {
      expected.WalkError = ErrorKind::RangeCheck;
      break;
    }
    if (!row.Roi && IsCorrectableType(header.MeasType)) {
      row.ChannelTimeFails = ChannelTimeFails(header);
      if (!survey.Found) {
        survey = {true, true, header.DTenabled, header.DeadTime};
        row.Agreement = ReferenceAgreement::Reference;
      } else {
        row.Agreement = AgreementOf(header, survey);
        if (header.DTenabled != survey.RefDTenabled) survey.Consistent = false;
        if (std::isnan(header.DeadTime) || std::isnan(survey.RefDeadTime)) {
          if (!expected.SurveyError) expected.SurveyError = ErrorKind::InvalidOperation;
        } else if (header.DeadTime != survey.RefDeadTime) {
          survey.Consistent = false;
        }
      }
    }
    expected.Rows.push_back(row);
    position += layout.HeaderSize + (row.Roi ? std::int64_t{504} : std::int64_t{4}) * header.PointCount;
  } while (position < size);
  if (!expected.SurveyError) expected.SurveyError = expected.WalkError;
  return expected;
}

void CheckDisplay(const DeadTimeSurvey& survey) {
  const bool showsDeadTime = survey.Consistent && survey.RefDTenabled == 1;
  try {
    const app::SurveyDisplay display = app::DisplayOf(survey, ".");
    BINX_FUZZ_REQUIRE(!(showsDeadTime && IsSignallingNaN(survey.RefDeadTime)));
    BINX_FUZZ_REQUIRE(display.Consistent == survey.Consistent);
    BINX_FUZZ_REQUIRE(display.Verdict ==
                      (survey.Consistent ? app::messages::VerdictConsistent : app::messages::VerdictNotConsistent));
    BINX_FUZZ_REQUIRE(display.ShowsDeadTime == showsDeadTime);
    BINX_FUZZ_REQUIRE(display.DeadTimeText.empty() != showsDeadTime);
    if (showsDeadTime && std::isfinite(survey.RefDeadTime)) {
      // The text must read back as the stored dead time to its one decimal.
      const double nanoseconds = static_cast<double>(survey.RefDeadTime) * 1e9;
      const Extended shown = app::ParseDeadTimeNs(display.DeadTimeText, ".");
      BINX_FUZZ_REQUIRE(std::fabs(shown - nanoseconds) <= 0.05L + std::fabs(nanoseconds) * 0x1p-62L);
    }
  } catch (const BinxError& e) {
    BINX_FUZZ_REQUIRE(IsCoreError(e) && e.Kind() == ErrorKind::InvalidOperation);
    BINX_FUZZ_REQUIRE(showsDeadTime && IsSignallingNaN(survey.RefDeadTime));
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
    BINX_FUZZ_REQUIRE(IsCoreError(e));
    BINX_FUZZ_REQUIRE(expected.SurveyError == e.Kind());
  }
}

// The report never stops at a NaN, only where the walk does, and has reported every record
// before that point.
void CheckRecordReport(FileImage& image, std::int32_t version, const ExpectedOpen& expected) {
  std::vector<RecordReport> reports;
  try {
    ReportRecords(image, version, [&](const RecordReport& report) { reports.push_back(report); });
    BINX_FUZZ_REQUIRE(!expected.WalkError);
  } catch (const BinxError& e) {
    BINX_FUZZ_REQUIRE(IsCoreError(e));
    BINX_FUZZ_REQUIRE(expected.WalkError == e.Kind());
  }
  BINX_FUZZ_REQUIRE(reports.size() == expected.Rows.size());
  for (std::size_t i = 0; i < reports.size(); ++i) {
    const RecordReport& report = reports[i];
    const ExpectedRow& row = expected.Rows[i];
    BINX_FUZZ_REQUIRE(report.Number == static_cast<std::int64_t>(i) + 1);
    BINX_FUZZ_REQUIRE(report.Offset == row.Offset);
    BINX_FUZZ_REQUIRE(report.MeasType == row.Header.MeasType);
    BINX_FUZZ_REQUIRE(report.PointCount == row.Header.PointCount);
    BINX_FUZZ_REQUIRE(report.DTenabled == row.Header.DTenabled);
    BINX_FUZZ_REQUIRE(std::bit_cast<std::uint32_t>(report.DeadTime) == std::bit_cast<std::uint32_t>(row.Header.DeadTime));
    BINX_FUZZ_REQUIRE(report.Roi == row.Roi);
    BINX_FUZZ_REQUIRE(report.Correctable == (!row.Roi && IsCorrectableType(row.Header.MeasType)));
    BINX_FUZZ_REQUIRE(report.Agreement == row.Agreement);
    BINX_FUZZ_REQUIRE(report.ChannelTimeFails == row.ChannelTimeFails);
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

  const fuzz::ExpectedOpen expected = fuzz::ExpectOpen(input, version, *layout);
  FileImage image = FileImage::FromBytes(input);
  fuzz::CheckSurvey(image, version, expected);
  BINX_FUZZ_REQUIRE(std::ranges::equal(image.Bytes(), input));
  fuzz::CheckRecordReport(image, version, expected);
  BINX_FUZZ_REQUIRE(std::ranges::equal(image.Bytes(), input));
  return 0;
}
