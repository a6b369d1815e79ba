#pragma once

#include "core/file_image.h"

#include <filesystem>

namespace binx::app {

// Opens path for reading without blocking, refuses anything but a regular file, reads its
// version word and, for versions 6, 7 and 8, the whole file as it is at that moment, into
// memory of 2 MiB pages where the system has them (at most the file's size plus 2 MiB). Fails
// with "Cannot open file "ABS". REASON" (REASON "Is a directory" for a directory, "Not a
// regular file" for a FIFO, a device or a socket, otherwise the system's), "Stream read error"
// for a file shorter than two bytes, "This program only supports version 6, 7 and 8 BINX
// files" (kind UnsupportedVersion) before the rest is read, and "Out of memory". The file is
// closed on every way out.
[[nodiscard]] FileImage LoadBinxImage(const std::filesystem::path& path);

}  // namespace binx::app
