#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace binx::app {

// Whether a save may wait for a FIFO's reader: the command line waits, as cp does; a window,
// which would freeze meanwhile, does not.
enum class ReaderWait { Wait, FailAtOnce };

// Stores bytes at path so that the file there is either the old one, untouched, or the new
// one, complete. path is opened as any program opens it, the kernel following its links (and
// refusing a protected link or a loop with its own reason); what that reaches decides:
// - a regular file is replaced: the bytes go to a new file in the same folder, unnamed where
//   the file system allows, which is flushed to disk and checked, given the old file's mode,
//   owner (where allowed) and extended attributes, then renamed over it; a link at path stays
//   a link to it. Until it has the old mode only its owner may read it. A file the user may
//   not write is refused, and so is one another program holds (Windows, in its words).
// - nothing (or a link to nothing) gets a new file there, with 0666 less the umask.
// - a character device or a FIFO is written through, as cp writes to it; a FIFO without a
//   reader is waited for, as cp and the shell's ">" wait, unless the caller cannot wait, when it
//   fails at once ("No such device or address").
// - a directory, a socket or a block device is refused.
// Fails with "Cannot create file "ABS". REASON" (ABS from path as given; REASON the system's,
// "Is a socket", "Is a block device", or "Permission denied to create a file in folder "DIR""
// when the folder refuses a new file) or "Stream write error" (a full disk or a file-size limit
// included), leaving no stray file behind, even when SIGINT, SIGTERM or SIGHUP ends the program
// meanwhile (a console's Ctrl-C or close on Windows). Saves to different paths may run at once
// in several threads.
void SaveAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                    ReaderWait fifoReader = ReaderWait::Wait);

}  // namespace binx::app
