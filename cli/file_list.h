#pragma once

#include "platform.h"

#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The FILEs that --files-from and --files0-from name in a list.
namespace binx::cli {

// How the names of a list are told apart: one a line (--files-from), or each ended by a NUL
// (--files0-from, as find -print0 and xargs -0 have them).
enum class ListSeparator { LineEnd, Nul };

// A list that cannot be read as names. what() says which line or name of which list, and why:
// "line 2 of 'list.txt' holds a NUL byte".
class FileListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Appends the names of list, in their order, to names: as UTF-8 where the list says it is
// text (a byte order mark) or the system reads it in its code page (system.AnsiToUtf8),
// otherwise byte for byte. A list may begin with a byte order mark: UTF-8's is passed over,
// and one of UTF-16 (little or big endian) has the rest read as UTF-16, separators included
// (U+000A, U+0000). With lines, an empty line is passed over and a carriage return that ends a line is
// no part of its name; with NULs, an empty name is an error. A name longer than
// system.LongestPath is an error found before more than a few times that length of the list
// is held. Throws FileListError for what the list holds; a list that cannot be read is left
// with list.bad() set, what was read before it appended.
void ReadFileList(std::istream& list, std::string_view listName, ListSeparator separator,
                  const platform::SystemNames& system, std::vector<std::string>& names);

// The FILEs named in the list at listName ("-": standard input), by this system's rules,
// after those in files. Throws FileListError for what the list holds, "Cannot open file" for
// a list that cannot be opened or read, and StreamRead for standard input that cannot be read.
void AddListedFiles(const std::string& listName, ListSeparator separator, std::vector<std::string>& files);

}  // namespace binx::cli
