#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace binx::app {

// Stores bytes at path so that the file there is either the old one, untouched, or the new
// one, complete: the bytes go to a new file in the same directory, which is flushed to disk
// and checked, then renamed over path. An existing file's permissions are kept; a link at path
// is written through. Fails with "Cannot create file "ABS". REASON" (ABS from path as given)
// or "Stream write error", leaving no stray file behind.
void SaveAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace binx::app
