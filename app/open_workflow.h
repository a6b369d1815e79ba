#pragma once

#include "opened_file.h"

#include "core/dead_time_survey.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace binx::app {

// What the main window and the command line show of a survey.
struct SurveyDisplay {
  std::string Verdict;
  bool Consistent = false;
  // Consistent and RefDTenabled exactly 1: the input check box is checked and the dead time
  // shown; otherwise both are hidden or cleared.
  bool ShowsDeadTime = false;
  std::string DeadTimeText;  // "%5.1f" nanoseconds, only when ShowsDeadTime
};

// Loads path whole (see LoadBinxImage, whose failures it passes on, the refusal of an
// unsupported version included) and surveys its records.
[[nodiscard]] OpenedFile OpenBinxFile(const std::filesystem::path& path);

// The same open without the survey, for a listing of the records that shows those before a
// damaged one: Survey is left empty.
[[nodiscard]] OpenedFile LoadBinxFile(const std::filesystem::path& path);

// Fails with "Invalid floating point operation" for a signalling NaN dead time to be shown.
[[nodiscard]] SurveyDisplay DisplayOf(const DeadTimeSurvey& survey, std::string_view decimalSeparator);

}  // namespace binx::app
