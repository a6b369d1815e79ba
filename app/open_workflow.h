#pragma once

#include "core/dead_time_survey.h"
#include "core/file_image.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace binx::app {

// What the main window shows of a survey.
struct SurveyDisplay {
  std::string Verdict;
  bool Consistent = false;
  // Consistent and RefDTenabled exactly 1: the input check box is checked and the dead time
  // shown; otherwise both are hidden or cleared.
  bool ShowsDeadTime = false;
  std::string DeadTimeText;  // "%5.1f" nanoseconds, only when ShowsDeadTime
};

// The outcome of an open that got past the version check.
struct OpenedBinx {
  std::int32_t BinVersion = 0;
  bool VersionSupported = false;
  FileImage Image;        // the whole file, when the version is supported
  DeadTimeSurvey Survey;
  SurveyDisplay Display;
};

// Loads path whole, refuses versions other than 6, 7 and 8 (VersionSupported false, nothing
// else filled in), surveys the records and prepares the display with the given decimal
// separator. Every failure of loading, of the survey and of the display value is a BinxError.
[[nodiscard]] OpenedBinx OpenBinxFile(const std::filesystem::path& path, std::string_view decimalSeparator);

[[nodiscard]] SurveyDisplay DisplayOf(const DeadTimeSurvey& survey, std::string_view decimalSeparator);

}  // namespace binx::app
