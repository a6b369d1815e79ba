#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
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

// Whether path reaches the file behind standard output (rewrite IN /dev/stdout into a pipe).
[[nodiscard]] bool IsStandardOutput(const std::string& path);
// A path that reaches standard output whatever it is (/dev/stdout), or nothing where the
// system has none: a pipe or a console on Windows has no name.
[[nodiscard]] std::optional<std::string> StandardOutputPath();

// 0 when path reaches a folder; otherwise the error number that says why not (ENOTDIR for
// something that is not a folder).
[[nodiscard]] int FolderError(const std::string& path);

// For its lifetime, the first SIGINT, SIGTERM or SIGHUP asks the work under way to stop
// (StopAsked) rather than ending the program at once, so that what is done is told before it
// ends, and a save waiting for a FIFO's reader gives up; a second one ends the program at once
// as the signal would, once the lines of the files stored are out (StoredLine). A signal the
// program was started with ignored stays ignored. On Windows, Ctrl+C, Ctrl+Break and a closed
// console ask the same, and a second Ctrl+C or Ctrl+Break ends the program at once. One at a
// time.
class StopOnSignal {
 public:
  StopOnSignal();
  ~StopOnSignal();
  StopOnSignal(const StopOnSignal&) = delete;
  StopOnSignal& operator=(const StopOnSignal&) = delete;
};

[[nodiscard]] bool StopAsked();

// Once a stop was asked, ends the program: on Linux as the signal that asked would have ended
// it; on Windows with a line on err that says so and the status of a program Ctrl+C ended
// (STATUS_CONTROL_C_EXIT).
void EndIfStopAsked(std::ostream& err);

// The line that tells of one stored file, made in the thread that stores it just before the
// save. From the instant the file takes its name, a signal that ends the program writes it
// before the program ends, unless WriteTo did (Linux; on Windows only WriteTo writes it).
class StoredLine {
 public:
  StoredLine(bool toStandardError, std::string text);
  ~StoredLine();
  StoredLine(const StoredLine&) = delete;
  StoredLine& operator=(const StoredLine&) = delete;

  [[nodiscard]] bool ToStandardError() const { return toStandardError_; }
  // Writes the line once, through stream, which is standard output or standard error as made;
  // what the stream holds goes first, and the stream is marked bad when the line cannot be
  // written.
  void WriteTo(std::ostream& stream);

 private:
  struct Parts;
  bool toStandardError_;
  std::unique_ptr<Parts> parts_;
};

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

}  // namespace binx::cli::platform
