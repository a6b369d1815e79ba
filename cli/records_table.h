#pragma once

#include "core/file_image.h"

#include <cstdint>
#include <iosfwd>
#include <string_view>

namespace binx::cli {

// The row of column names above the records, with its newline.
inline constexpr std::string_view RecordColumnNames =
    "record\toffset\ttype\tname\tpoints\tcorrectable\tdt_enabled\tdead_time_ns\tagrees\trewritable\n";

// Writes one tab-separated row per record, each after linePrefix, in file order, as the survey
// walks them, so that a user can see which record breaks the consistency. Rows already written
// stay written when a later header fails to read. The last column tells whether a rewrite can
// compute the record's channel time, as the core's report says.
void WriteRecordRows(FileImage& image, std::int32_t binVersion, std::ostream& out, std::string_view linePrefix);

}  // namespace binx::cli
