#pragma once

#include "core/file_image.h"

#include <cstdint>
#include <iosfwd>

namespace binx::cli {

// Writes one tab-separated row per record, in file order, as the survey walks them, so that a
// user can see which record breaks the consistency. Rows already written stay written when a
// later header fails to read. The last column tells whether a rewrite can compute the
// record's channel time, as the core's report says.
void WriteRecordsTable(FileImage& image, std::int32_t binVersion, std::ostream& out);

}  // namespace binx::cli
