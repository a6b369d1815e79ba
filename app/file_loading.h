#pragma once

#include "core/file_image.h"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace binx::app {

// A BINX file read from disk: its version word, and its whole content when the version has
// a layout. An unsupported version is not an error here; the front end decides how to say it.
struct LoadedFile {
  std::int32_t BinVersion = 0;
  bool VersionSupported = false;
  FileImage Image;  // empty when the version is not supported
};

// Opens path for reading, reads its version word and, for versions 6, 7 and 8, the whole
// file as it is at that moment. Fails with "Cannot open file "ABS". REASON" (a directory
// included), "Stream read error" for a file shorter than two bytes, and "Out of memory".
// The file is closed on every way out.
[[nodiscard]] LoadedFile LoadBinxFile(const std::filesystem::path& path);

}  // namespace binx::app
