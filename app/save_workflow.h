#pragma once

#include "atomic_save.h"
#include "opened_file.h"

#include "core/extended_float.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace binx::app {

// Where the save dialog starts for an opened file: the directory part of its path (up to and
// including the last separator) and the path without its extension plus suffix and ".binx".
// The command line's --suffix names its outputs by the same rule.
struct SaveProposal {
  std::string InitialDirectory;
  std::string FileName;
};
[[nodiscard]] SaveProposal ProposeOutputPath(std::string_view openedPath, std::string_view suffix = "_DTmod");

// Rewrites the opened file's image in place with the requested dead time (or none), then
// stores it whole at outputPath atomically. The image stays rewritten up to a failing record
// (BinxError from the rewrite), and fully rewritten when the save itself fails; the file at
// outputPath is only replaced by a complete copy. A FIFO at outputPath without a reader is
// waited for, or refused at once, as fifoReader says (see SaveAtomically): a window cannot wait.
void RewriteAndSave(OpenedFile& file, bool applyCorrection, Extended requestedDeadTimeNs,
                    const std::filesystem::path& outputPath, ReaderWait fifoReader = ReaderWait::Wait);

// "PATH with modified dead time correction successfully stored".
[[nodiscard]] std::string SavedMessage(std::string_view outputPath);

}  // namespace binx::app
