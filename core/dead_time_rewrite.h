#pragma once

#include "extended_float.h"
#include "file_image.h"

#include <cstdint>

namespace binx {

// The DeadTime (seconds, 32-bit float) that a requested dead time in nanoseconds becomes:
// the extended product with 10^-9, rounded once to float. "Floating point overflow" from
// about 3.4028236e47 ns upwards.
[[nodiscard]] float NewDeadTimeFor(Extended requestedDeadTimeNs);

// Gives every correctable record of image a new dead-time state, in place: its counts are
// first returned to uncorrected counts with the record's own DTenabled and DeadTime, then,
// when applyCorrection is set, corrected with the requested dead time; DTenabled and DeadTime
// are set to match (1 and the new dead time, or 0 and +0.0). Other records keep their bytes.
//
// Each record is rewritten whole or not at all. On failure the records before the failing
// one are rewritten and the rest keep their bytes. Failures: "Floating point overflow" (the
// requested dead time, before any record), "Range check error" (PointCount outside
// 0 .. 536,870,909), "Stream read error" (a header or count block cut short), "Out of
// memory", "Invalid floating point operation", "Floating point division by zero", and
// "Corrected count out of range in record N" when a step gives a count beyond 32 bits, or
// turns a positive count into 0 or less.
void RewriteDeadTime(FileImage& image, std::int32_t binVersion, bool applyCorrection,
                     Extended requestedDeadTimeNs);

}  // namespace binx
