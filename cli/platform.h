#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>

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

// A console shows the program's UTF-8 output as it is meant until the program ends, and then
// what it showed before; a pipe or a file gets the bytes as they are in any case.
void ShowUtf8OnConsole();

}  // namespace binx::cli::platform
