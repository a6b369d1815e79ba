#pragma once

#include "core/file_image.h"

#include <filesystem>

namespace binx::app {

// Opens path for reading without blocking, refuses anything but a regular file, reads its
// version word and, for versions 6, 7 and 8, the whole file as it is at that moment. Fails
// with "Cannot open file "ABS". REASON" (a directory, a FIFO or a device included), "Stream
// read error" for a file shorter than two bytes, "This program only supports version 6, 7 and
// 8 BINX files" (kind UnsupportedVersion) before the rest is read, and "Out of memory". The
// file is closed on every way out.
[[nodiscard]] FileImage LoadBinxImage(const std::filesystem::path& path);

}  // namespace binx::app
