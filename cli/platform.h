#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What the command line asks of the operating system, in one place, so that a port to another
// system replaces this header's one source file.
namespace binx::cli::platform {

[[nodiscard]] bool StandardErrorIsTerminal();

// How many files to work on at once when the user does not say: the processors, at least 1.
[[nodiscard]] unsigned ProcessorCount();

// What tells two names of one file apart from two files: device and inode.
struct FileId {
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  auto operator<=>(const FileId&) const = default;
};

// The file path reaches, links followed; nothing when there is none or it cannot be looked at.
[[nodiscard]] std::optional<FileId> IdentityOf(const std::string& path);
[[nodiscard]] std::optional<std::uint64_t> SizeOf(const std::string& path);

// Where a file stored at a path ends up, as the save finds it (app::platform::LandingOf): the
// folder and the name in it, and whether that folder's file system takes two names that differ
// only in letter case for one.
struct Landing {
  FileId Folder;
  std::string Name;
  bool FoldsCase = false;
};

// Whether path reaches the file behind standard output (rewrite IN /dev/stdout into a pipe).
[[nodiscard]] bool IsStandardOutput(const std::string& path);

// 0 when path reaches a folder; otherwise the error number that says why not (ENOTDIR for
// something that is not a folder).
[[nodiscard]] int FolderError(const std::string& path);

// For its lifetime, the first SIGINT or SIGTERM asks the work under way to stop (StopAsked)
// rather than ending the program at once, so that what is done is told before it ends; a
// second one ends the program as the signal would. A signal the program was started with
// ignored stays ignored. One at a time; nothing on Windows, where Ctrl+C ends the program.
class StopOnSignal {
 public:
  StopOnSignal();
  ~StopOnSignal();
  StopOnSignal(const StopOnSignal&) = delete;
  StopOnSignal& operator=(const StopOnSignal&) = delete;
};

[[nodiscard]] bool StopAsked();

// Once a stop was asked, ends the program as the signal that asked would have ended it.
void EndIfStopAsked();

// How the system names files, as far as a list of them must know (cli/file_list.h).
struct SystemNames {
  // The longest path the system takes: PATH_MAX without its NUL, in bytes; on Windows 32,767
  // in UTF-16 units (InUtf16Units).
  std::size_t LongestPath = 0;
  bool InUtf16Units = false;
  // A list without a byte order mark that is not UTF-8 is read in this code page
  // (AnsiToUtf8; nothing for bytes that are not text of it). Where names are bytes, as on
  // Linux, there is none: such a list is taken byte for byte.
  std::optional<std::string> (*AnsiToUtf8)(std::string_view bytes) = nullptr;
  std::string AnsiCodePage;  // "code page 1252", for messages
};

[[nodiscard]] SystemNames NamesOfSystem();

// Standard input gives its bytes as they are (on Windows not as text, where a byte 0x1A, as
// in UTF-16, would end it).
void ReadStandardInputAsBytes();

// A console shows the program's UTF-8 output as it is meant until the program ends, and then
// what it showed before; a pipe or a file gets the bytes as they are in any case.
void ShowUtf8OnConsole();

}  // namespace binx::cli::platform
