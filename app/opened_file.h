#pragma once

#include "core/dead_time_survey.h"
#include "core/file_image.h"

#include <cstdint>
#include <filesystem>

namespace binx::app {

// A BINX file as both front ends hold it from one open to the next: where it was opened from,
// its format version, its whole content (rewritten in place by each save) and its survey.
struct OpenedFile {
  std::filesystem::path Path;  // exactly as the user gave it
  std::int32_t BinVersion = 0;
  FileImage Image;
  DeadTimeSurvey Survey;
};

}  // namespace binx::app
