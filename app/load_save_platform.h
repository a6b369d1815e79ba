#pragma once

#include "core/file_image.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

// What loading and saving ask of the operating system, so that the loader and the atomic save
// are each written once. Every failure that has the system's own words throws the BinxError of
// "Cannot open file" (loading) or "Cannot create file" (saving) with them; the decisions, the
// texts of their own and the order of the steps are the callers'.
namespace binx::app::platform {

// What a path leads to once the system has followed its links.
enum class FileKind {
  Nothing,
  RegularFile,
  Folder,
  Socket,
  BlockDevice,
  // A character device, a FIFO, a named pipe or NUL: bytes go through it, it has no size.
  Stream,
};

// A file opened for reading, without waiting for a FIFO's writer. A file the system opened is
// open for reading only while it is a regular file; writers are kept out where the system lets
// a reader do so (Windows), so that the image is the file as it was at one time.
class ReadableFile {
 public:
  // Fails with "Cannot open file "ABS". REASON" when path does not open as anything.
  explicit ReadableFile(const std::filesystem::path& path);
  ~ReadableFile();
  ReadableFile(const ReadableFile&) = delete;
  ReadableFile& operator=(const ReadableFile&) = delete;

  [[nodiscard]] FileKind Kind() const { return kind_; }
  // The size when the file was opened.
  [[nodiscard]] std::int64_t Size() const { return size_; }
  // Reads at most n bytes (at most 1 GiB) from offset: the count read, 0 at the end of the
  // file. Fails with "Stream read error".
  std::int64_t ReadSome(std::uint8_t* destination, std::int64_t n, std::int64_t offset);

 private:
  std::intptr_t native_ = -1;
  FileKind kind_ = FileKind::Nothing;
  std::int64_t size_ = 0;
};

// Where a save to path puts its file, found as the save finds it (the links at the end of the
// path followed, each read as the system reads it): the folder's identity (device and inode,
// or volume and file index) and the name in it. Nothing where the save would fail first.
struct Landing {
  std::uint64_t FolderDevice = 0;
  std::uint64_t FolderIndex = 0;
  std::string Name;  // UTF-8
};
[[nodiscard]] std::optional<Landing> LandingOf(const std::filesystem::path& path);

// name (UTF-8) with each letter as this system's case rules fold it: on Linux upper-cased and
// then lower-cased by the C library's Unicode tables, on Windows upper-cased as the system
// compares file names. Two names of different forms are two names in any folder; two of one
// form may be one file, which only their folder can tell (ProbeNames). Bytes that are not
// UTF-8 stay as they are.
[[nodiscard]] std::string CaseFoldedName(const std::string& name);

enum class ProbeAnswer {
  OneName,       // the folder takes the two spellings for one file
  TwoNames,
  NameTooLong,   // a probe's name with the spelling does not fit in the folder
  CannotCreate,  // the folder takes no new file (not writable, read-only, full, no such name)
};

// Asks the folder that a save to path lands in whether it takes the names a and b for one: a
// file of a hidden name of the program's own ending in a is made there, looked for by the same
// name ending in b (by identity, and where the file system's numbers say nothing, as FUSE's
// do, by whether removing that name removes the file), and removed on every way out, a signal
// included.
[[nodiscard]] ProbeAnswer ProbeNames(const std::filesystem::path& path, const std::string& a, const std::string& b);

// Memory in the system's large pages for an image of size bytes, or null when the system gives
// none (the free store then). Fails with "Out of memory" when the system has no room at all.
[[nodiscard]] std::unique_ptr<ImageStorage> LargePageMemory(std::size_t size);

// What one write did: the bytes it wrote (0 when it failed), or that a signal came before it
// wrote anything, when it is to be made again.
struct Written {
  std::size_t Bytes = 0;
  bool Interrupted = false;
};

// Where a save's bytes go. path is opened as any program opens it, the system following its
// links (with its own protections against planted ones); a link to nothing leads to the place
// it names, which a new file gets. Until the save ends, an ending program (SIGINT, SIGTERM,
// SIGHUP, a console's Ctrl-C or close) first removes the new file of every save.
class Destination {
 public:
  explicit Destination(const std::filesystem::path& path);
  ~Destination();
  Destination(const Destination&) = delete;
  Destination& operator=(const Destination&) = delete;

  [[nodiscard]] FileKind Kind() const;
  // Fails with "Permission denied" when the user may not write the regular file that is to be
  // replaced, and with the system's words when another program holds it.
  void CheckReplaceable() const;
  // Makes the rename of the new file last. Fails with "Stream write error".
  void SyncFolder() const;

  struct Parts;

 private:
  friend class NewFile;
  friend class StreamOutput;
  std::unique_ptr<Parts> parts_;
};

// A stream destination opened for writing. A FIFO without a reader is waited for, or refused at
// once with the system's reason ("No such device or address").
class StreamOutput {
 public:
  StreamOutput(const Destination& destination, bool waitForReader);
  ~StreamOutput();
  StreamOutput(const StreamOutput&) = delete;
  StreamOutput& operator=(const StreamOutput&) = delete;

  Written Write(const std::uint8_t* bytes, std::size_t n);
  // false when the system reports a failure at the close.
  bool Close();

 private:
  std::intptr_t native_ = -1;
};

// The new file, in the destination's folder, unnamed where the system allows and otherwise
// under a hidden name of its own; removed on every way out until it takes the destination's
// name. A replacing file is made readable by its owner alone until it has the old file's
// attributes; a new one gets what any new file there gets. Fails as Destination's failures,
// and with "Permission denied to create a file in folder "DIR"" when the folder refuses it.
class NewFile {
 public:
  NewFile(const Destination& destination, bool replacing);
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  Written Write(const std::uint8_t* bytes, std::size_t n);
  // The mode, owner and extended attributes (POSIX), the hidden, system and archive attributes
  // (Windows) of the file being replaced.
  void KeepAttributesOfTheOldFile();
  // Flushes the file to disk: false when the system says it could not (a full disk may only
  // show itself here).
  [[nodiscard]] bool Flush();
  // Closes the file and gives it the destination's name in one step, replacing what had it.
  void TakeTheName();

  struct Parts;

 private:
  std::unique_ptr<Parts> parts_;
};

}  // namespace binx::app::platform
