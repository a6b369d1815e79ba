#pragma once

#include "file_image.h"

#include <cstdint>

namespace binx {

struct DeadTimeSurvey {
  bool Found = false;        // a correctable (reference) record was met
  bool Consistent = true;    // no later correctable record differs from the reference
  std::uint8_t RefDTenabled = 0;
  float RefDeadTime = 0.0F;  // seconds, bit for bit as stored; 0 when nothing was found
};

// Walks the headers of image with the layout of binVersion (6, 7 or 8) and compares every
// correctable record with the first one: DTenabled byte for byte, DeadTime by value. Reads
// only; moves the position. Fails with "Stream read error" for a header cut short, "Range
// check error" for a PointCount outside 0 .. 536,870,909, and "Invalid floating point
// operation" when a compared DeadTime is a NaN.
[[nodiscard]] DeadTimeSurvey SurveyDeadTime(FileImage& image, std::int32_t binVersion);

}  // namespace binx
