#include "atomic_save.h"

#include "app_messages.h"
#include "path_text.h"
#include "windows_text.h"

#include "core/binx_error.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include <windows.h>
// windows.h makes FormatMessage a macro for FormatMessageW; the one meant here is binx::FormatMessage.
#undef FormatMessage

namespace binx::app {

namespace {

class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (*this) ::CloseHandle(handle_);
  }
  Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
  Handle& operator=(Handle&& other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
  }
  [[nodiscard]] HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  // Closes now, for a caller that must know the file is closed.
  bool Close() { return ::CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE)) != 0; }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

BinxError CannotCreate(const std::filesystem::path& path, std::string_view reason) {
  return BinxError(ErrorKind::CannotCreate, FormatMessage(messages::CannotCreateFile, {AbsolutePathText(path), reason}));
}

// Where the same thing happens on both systems, the Linux words: the messages then read alike.
BinxError PermissionDenied(const std::filesystem::path& path) { return CannotCreateError(path, EACCES); }

enum class Way { Create, Replace, WriteThrough };

// What a replaced file keeps of its attributes, as Linux keeps its mode. Its security is the
// folder's, as any new file's there; read-only is refused before it comes to this.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

struct Output {
  Way How = Way::Create;
  // The file that is replaced, its links followed, or the path a new file gets.
  std::filesystem::path Target;
};

std::filesystem::path FinalPath(HANDLE handle, const std::filesystem::path& fallback) {
  std::wstring text(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetFinalPathNameByHandleW(handle, text.data(), static_cast<DWORD>(text.size()), FILE_NAME_NORMALIZED);
    if (length == 0) return fallback;
    if (length < text.size()) {
      text.resize(length);
      return text;
    }
    text.resize(length);
  }
}

Output FindOutput(const std::filesystem::path& path) {
  // No access asked for: this only looks at what the path reaches, following its links, and
  // opens a device or a pipe without waking it.
  const Handle reached(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!reached) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return {Way::Create, path};
    throw CannotCreateWindowsError(path, error);
  }
  // NUL, CON or a named pipe is written to, as cp writes to a device.
  if (::GetFileType(reached.get()) != FILE_TYPE_DISK) return {Way::WriteThrough, path};
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(reached.get(), &information)) throw CannotCreateWindowsError(path, ::GetLastError());
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) throw CannotCreateError(path, EISDIR);
  return {Way::Replace, FinalPath(reached.get(), path)};
}

void WriteAll(HANDLE file, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, std::size_t{1} << 30));
    DWORD written = 0;
    // A full disk writes what fits, then fails with ERROR_DISK_FULL.
    if (!::WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) {
      throw BinxError(ErrorKind::StreamWrite);
    }
    done += written;
  }
}

void WriteThrough(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  Handle device(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!device) throw CannotCreateWindowsError(path, ::GetLastError());
  WriteAll(device.get(), bytes);
  if (!device.Close()) throw BinxError(ErrorKind::StreamWrite);
}

// A replaced file must be one the user may write, as on Linux; a read-only file is refused,
// although the folder would let it be replaced.
void CheckWritable(const std::filesystem::path& target, const std::filesystem::path& shown) {
  // The attribute first: an administrator's write access would pass the probe below.
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) throw PermissionDenied(shown);
  const Handle probe(::CreateFileW(target.c_str(), FILE_WRITE_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (probe) return;
  const DWORD error = ::GetLastError();
  if (error == ERROR_ACCESS_DENIED) throw PermissionDenied(shown);
  throw CannotCreateWindowsError(shown, error);
}

// A console Ctrl-C, Ctrl-Break or close ends the program from a thread of its own. While the
// new file is marked for deletion, that removes it; between lifting the mark and the new file
// taking the output's name, the ending waits for the save to get through.
std::mutex& NamingStep() {
  static std::mutex step;
  return step;
}

BOOL WINAPI WaitForTheNamingStep(DWORD) {
  const std::lock_guard<std::mutex> wait(NamingStep());
  return FALSE;  // on to the next handler, in the end the system's, which ends the program
}

class ConsoleEndingGuard {
 public:
  ConsoleEndingGuard() { ::SetConsoleCtrlHandler(WaitForTheNamingStep, TRUE); }
  ~ConsoleEndingGuard() { ::SetConsoleCtrlHandler(WaitForTheNamingStep, FALSE); }
  ConsoleEndingGuard(const ConsoleEndingGuard&) = delete;
  ConsoleEndingGuard& operator=(const ConsoleEndingGuard&) = delete;
};

std::wstring TemporaryName() {
  static constexpr std::wstring_view letters = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  std::wstring name = L".binx-deadtime-";
  for (int i = 0; i < 6; ++i) name += letters[random() % letters.size()];
  return name;
}

bool MarkForDeletion(HANDLE file, bool marked) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = marked ? TRUE : FALSE;
  return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// The new file, beside the target under a hidden-style name of its own. It is marked for
// deletion from its creation until it is to be named, so that however the program ends
// meanwhile (TerminateProcess included) the system removes it.
class NewFile {
 public:
  NewFile(const std::filesystem::path& target, const std::filesystem::path& shown) : shown_(shown) {
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    for (int tries = 0; tries < 100; ++tries) {
      std::filesystem::path candidate = folder / TemporaryName();
      file_ = Handle(::CreateFileW(candidate.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
      if (file_) {
        path_ = std::move(candidate);
        break;
      }
      const DWORD error = ::GetLastError();
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      if (error == ERROR_ACCESS_DENIED) {
        throw CannotCreate(shown_, FormatMessage(messages::NoPermissionInFolder, {AbsolutePathText(folder)}));
      }
      throw CannotCreateWindowsError(shown_, error);
    }
    if (!file_) throw CannotCreateWindowsError(shown_, ERROR_FILE_EXISTS);
    // A file system that cannot mark it still has the removal below on every failure.
    marked_ = MarkForDeletion(file_.get(), true);
  }

  ~NewFile() {
    if (path_.empty()) return;
    if (file_ && marked_) return;  // closing removes it
    file_ = Handle();
    ::DeleteFileW(path_.c_str());
  }

  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  [[nodiscard]] HANDLE get() const { return file_.get(); }

  void SetAttributes(DWORD attributes) {
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = attributes;  // the times left at 0 stay as they are
    if (!::SetFileInformationByHandle(file_.get(), FileBasicInfo, &basic, sizeof basic)) {
      throw CannotCreateWindowsError(shown_, ::GetLastError());
    }
  }

  // Flushes the file to disk (a full disk may only show itself here), then gives it target's
  // name in one step, replacing the file there.
  void Commit(const std::filesystem::path& target) {
    if (!::FlushFileBuffers(file_.get())) throw BinxError(ErrorKind::StreamWrite);
    const std::lock_guard<std::mutex> naming(NamingStep());
    if (marked_ && !MarkForDeletion(file_.get(), false)) throw CannotCreateWindowsError(shown_, ::GetLastError());
    marked_ = false;
    if (!file_.Close()) throw BinxError(ErrorKind::StreamWrite);
    // Not ReplaceFileW: Wine's moves the old file aside under a name of its own and leaves it
    // there when the replacement fails.
    if (!::MoveFileExW(path_.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_ACCESS_DENIED) throw PermissionDenied(shown_);
      throw CannotCreateWindowsError(shown_, error);
    }
    path_.clear();
  }

 private:
  const std::filesystem::path& shown_;
  Handle file_;
  std::filesystem::path path_;
  bool marked_ = false;
};

}  // namespace

void SaveAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  const Output output = FindOutput(path);
  if (output.How == Way::WriteThrough) {
    WriteThrough(path, bytes);
    return;
  }
  const bool replacing = output.How == Way::Replace;
  DWORD kept = 0;
  if (replacing) {
    CheckWritable(output.Target, path);
    const DWORD old = ::GetFileAttributesW(output.Target.c_str());
    if (old != INVALID_FILE_ATTRIBUTES) kept = old & kKeptAttributes;
  }
  const ConsoleEndingGuard guard;
  NewFile file(output.Target, path);
  WriteAll(file.get(), bytes);
  if (kept != 0) file.SetAttributes(kept);
  file.Commit(output.Target);
}

}  // namespace binx::app
