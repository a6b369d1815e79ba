#include "load_save_platform.h"

#include "app_messages.h"
#include "path_text.h"
#include "save_system_calls.h"
#include "windows_text.h"

#include "core/binx_error.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <windows.h>
#include <winioctl.h>
// windows.h makes FormatMessage a macro for FormatMessageW; the one meant here is binx::FormatMessage.
#undef FormatMessage

namespace binx::app::platform {

namespace {

HANDLE AsHandle(std::intptr_t native) { return reinterpret_cast<HANDLE>(native); }
std::intptr_t AsNative(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }
bool Valid(HANDLE handle) { return handle != INVALID_HANDLE_VALUE && handle != nullptr; }

// A handle only looked through, whose close has nothing to report.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (*this) ::CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  [[nodiscard]] HANDLE get() const { return handle_; }
  explicit operator bool() const { return Valid(handle_); }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

bool IsFolder(const std::filesystem::path& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The device that path's last name reaches in any folder, with any extension, as the system
// reads the name (up to its first dot or colon, without the blanks before that, in any case):
// a file of that name cannot be made, and a serial port or a printer that it opens may wait for
// ever. NUL is none of them: it is written to, as /dev/null is on Linux.
std::optional<std::wstring> SystemDeviceName(const std::filesystem::path& path) {
  std::wstring name = path.filename().native();
  name.resize(std::min(name.size(), name.find_first_of(L".:")));
  while (!name.empty() && name.back() == L' ') name.pop_back();
  for (wchar_t& c : name) {
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  }
  if (name == L"CON" || name == L"PRN" || name == L"AUX") return name;
  // COM0 to COM9, LPT0 to LPT9, and with a superscript 1, 2 or 3.
  constexpr std::wstring_view kNumbers = L"0123456789\u00B9\u00B2\u00B3";
  if (name.size() == 4 && (name.starts_with(L"COM") || name.starts_with(L"LPT")) &&
      kNumbers.find(name[3]) != std::wstring_view::npos) {
    return name;
  }
  return std::nullopt;
}

// The path the user gave, in full: the system's own full form of a device's name ("\\.\COM1")
// would not show which name it was.
std::string ShownDevicePath(const std::filesystem::path& path) {
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(L".");
  std::error_code error;
  std::filesystem::path full = std::filesystem::absolute(folder, error);
  if (error) full = folder;
  return Utf8Text((full / path.filename()).lexically_normal());
}

// Refused before anything is opened: "Cannot open file" or "Cannot create file" (frame), the
// path, and that the name is a device's.
void RefuseSystemDevice(const std::filesystem::path& path, ErrorKind kind, const char* frame) {
  if (const std::optional<std::wstring> device = SystemDeviceName(path)) {
    const std::string reason = FormatMessage(messages::SystemDevice, {Utf8FromWide(*device)});
    throw BinxError(kind, FormatMessage(frame, {ShownDevicePath(path), reason}));
  }
}

}  // namespace

ReadableFile::ReadableFile(const std::filesystem::path& path) {
  RefuseSystemDevice(path, ErrorKind::CannotOpen, messages::CannotOpenFile);
  // Others may read meanwhile, nobody may write: the image is the file as it was at one time.
  const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (!Valid(handle)) {
    const DWORD error = ::GetLastError();
    // A folder does not open without backup semantics, and says "Access is denied".
    if (IsFolder(path)) {
      kind_ = FileKind::Folder;
      return;
    }
    // A file another program holds open for writing, or without sharing it at all, says so in
    // the system's words ("being used by another process"), not as a refused permission.
    throw CannotOpenWindowsError(path, error);
  }
  // Only a file on a disk has a size to load; NUL, CON, a pipe or a serial port would be read
  // as a stream of unknown length.
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    ::CloseHandle(handle);
    kind_ = FileKind::Stream;
    return;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  LARGE_INTEGER size{};
  if (!::GetFileInformationByHandle(handle, &information) || !::GetFileSizeEx(handle, &size)) {
    const DWORD error = ::GetLastError();
    ::CloseHandle(handle);
    throw CannotOpenWindowsError(path, error);
  }
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    ::CloseHandle(handle);
    kind_ = FileKind::Folder;
    return;
  }
  native_ = AsNative(handle);
  kind_ = FileKind::RegularFile;
  size_ = size.QuadPart;
}

ReadableFile::~ReadableFile() {
  if (Valid(AsHandle(native_))) ::CloseHandle(AsHandle(native_));
}

std::int64_t ReadableFile::ReadSome(std::uint8_t* destination, std::int64_t n, std::int64_t offset) {
  OVERLAPPED at{};
  const auto position = static_cast<std::uint64_t>(offset);
  at.Offset = static_cast<DWORD>(position);
  at.OffsetHigh = static_cast<DWORD>(position >> 32);
  DWORD got = 0;
  if (!::ReadFile(AsHandle(native_), destination, static_cast<DWORD>(n), &got, &at)) {
    if (::GetLastError() == ERROR_HANDLE_EOF) return 0;
    throw BinxError(ErrorKind::StreamRead);
  }
  return got;
}

// Large pages need a privilege that ordinary users lack; the free store is as fast here.
std::unique_ptr<ImageStorage> LargePageMemory(std::size_t) { return nullptr; }

namespace {

// Where the same thing happens on both systems, the Linux words: the messages then read alike.
BinxError PermissionDenied(const std::filesystem::path& path) { return CannotCreateError(path, EACCES); }

// What a replaced file keeps of its attributes, as Linux keeps its mode. Its security is the
// folder's, as any new file's there; read-only is refused before it comes to this.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The path as a user writes it: "\\?\C:\data" is "C:\data", "\\?\UNC\server\share" is
// "\\server\share".
std::filesystem::path PlainPath(const std::filesystem::path& path) {
  const std::wstring& text = path.native();
  if (text.starts_with(LR"(\\?\UNC\)")) return LR"(\\)" + text.substr(8);
  if (text.starts_with(LR"(\\?\)")) return text.substr(4);
  return path;
}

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

// The part of a symbolic link's reparse data that names its target.
struct SymbolicLinkData {
  ULONG ReparseTag;
  USHORT ReparseDataLength;
  USHORT Reserved;
  USHORT SubstituteNameOffset;
  USHORT SubstituteNameLength;
  USHORT PrintNameOffset;
  USHORT PrintNameLength;
  ULONG Flags;
};
constexpr ULONG kRelativeLink = 1;

// The target of the symbolic link at path as it is stored, and whether it is relative to the
// link's folder; nothing when path is no symbolic link or its data cannot be read.
std::optional<std::pair<std::wstring, bool>> LinkTarget(const std::filesystem::path& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return std::nullopt;
  const Handle link(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!link) return std::nullopt;
  std::vector<unsigned char> data(16 * 1024);
  DWORD got = 0;
  if (!::DeviceIoControl(link.get(), FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(), static_cast<DWORD>(data.size()),
                         &got, nullptr) ||
      got < sizeof(SymbolicLinkData)) {
    return std::nullopt;
  }
  SymbolicLinkData header{};
  std::memcpy(&header, data.data(), sizeof header);
  if (header.ReparseTag != IO_REPARSE_TAG_SYMLINK) return std::nullopt;
  // The print name is the target as it was given; the substitute name the system's form of it.
  const bool print = header.PrintNameLength != 0;
  const std::size_t offset = sizeof header + (print ? header.PrintNameOffset : header.SubstituteNameOffset);
  const std::size_t length = print ? header.PrintNameLength : header.SubstituteNameLength;
  if (offset + length > got) return std::nullopt;
  std::wstring target(length / sizeof(wchar_t), L'\0');
  std::memcpy(target.data(), data.data() + offset, length);
  if (!print && target.starts_with(LR"(\??\)")) target = LR"(\\?\)" + target.substr(4);
  return std::pair{target, (header.Flags & kRelativeLink) != 0};
}

// Where a new file at path goes: where its links lead when they lead to nothing, as on Linux
// and as the shell's ">" puts it; the links stay.
std::filesystem::path WhereLinksLead(const std::filesystem::path& path) {
  std::filesystem::path at = path;
  for (int links = 0; links < 40; ++links) {
    const auto target = LinkTarget(at);
    if (!target) return at;
    const std::filesystem::path next(target->first);
    at = target->second ? (at.parent_path() / next).lexically_normal() : next;
  }
  throw CannotCreateError(path, ELOOP);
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

Written WriteSome(HANDLE file, const std::uint8_t* bytes, std::size_t n) {
  DWORD written = 0;
  // A full disk writes what fits, then fails with ERROR_DISK_FULL.
  if (!CurrentSaveSystemCalls().Write(file, bytes, static_cast<DWORD>(n), &written)) return {0, false};
  return {written, false};
}

}  // namespace

struct Destination::Parts {
  ConsoleEndingGuard Guard;
  FileKind Kind = FileKind::Nothing;
  std::filesystem::path Shown;
  // The file that is replaced, its links followed, or the path a new file gets.
  std::filesystem::path Target;
  std::string FolderText;
  DWORD OldAttributes = 0;
};

Destination::Destination(const std::filesystem::path& path) : parts_(std::make_unique<Parts>()) {
  RefuseSystemDevice(path, ErrorKind::CannotCreate, messages::CannotCreateFile);
  Parts& parts = *parts_;
  parts.Shown = path;
  parts.Target = path;
  // No access asked for: this only looks at what the path reaches, following its links, and
  // opens a device or a pipe without waking it.
  const Handle reached(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!reached) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) throw CannotCreateWindowsError(path, error);
    parts.Kind = FileKind::Nothing;
    parts.Target = WhereLinksLead(path);
  } else if (::GetFileType(reached.get()) != FILE_TYPE_DISK) {
    parts.Kind = FileKind::Stream;
  } else {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(reached.get(), &information)) throw CannotCreateWindowsError(path, ::GetLastError());
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      parts.Kind = FileKind::Folder;
    } else {
      parts.Kind = FileKind::RegularFile;
      parts.Target = FinalPath(reached.get(), path);
      parts.OldAttributes = information.dwFileAttributes;
    }
  }
  const std::filesystem::path folder = parts.Target.parent_path();
  parts.FolderText = AbsolutePathText(PlainPath(folder.empty() ? std::filesystem::path(".") : folder));
}

Destination::~Destination() = default;

FileKind Destination::Kind() const { return parts_->Kind; }

namespace {

// Whether another program holds path open in a way that keeps it from being replaced.
bool HeldByAnotherProgram(const std::filesystem::path& path) {
  const Handle probe(::CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return !probe && ::GetLastError() == ERROR_SHARING_VIOLATION;
}

}  // namespace

// A read-only file is refused, although the folder would let it be replaced, as on Linux.
void Destination::CheckReplaceable() const {
  const Parts& parts = *parts_;
  // The attribute first: an administrator's write access would pass the probe below.
  const DWORD attributes = ::GetFileAttributesW(parts.Target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) throw PermissionDenied(parts.Shown);
  const Handle probe(::CreateFileW(parts.Target.c_str(), FILE_WRITE_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (probe) return;
  const DWORD error = ::GetLastError();
  if (error == ERROR_ACCESS_DENIED) throw PermissionDenied(parts.Shown);
  throw CannotCreateWindowsError(parts.Shown, error);
}

// MoveFileExW was told to write the rename through.
void Destination::SyncFolder() const {}

// A named pipe's client never waits for its server: it opens, or it fails at once.
StreamOutput::StreamOutput(const Destination& destination, bool) {
  const Destination::Parts& parts = *destination.parts_;
  const HANDLE device =
      CurrentSaveSystemCalls().Create(parts.Shown.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL);
  if (!Valid(device)) throw CannotCreateWindowsError(parts.Shown, ::GetLastError());
  native_ = AsNative(device);
}

StreamOutput::~StreamOutput() {
  if (Valid(AsHandle(native_))) CurrentSaveSystemCalls().Close(AsHandle(native_));
}

Written StreamOutput::Write(const std::uint8_t* bytes, std::size_t n) { return WriteSome(AsHandle(native_), bytes, n); }

bool StreamOutput::Close() {
  return CurrentSaveSystemCalls().Close(AsHandle(std::exchange(native_, AsNative(INVALID_HANDLE_VALUE)))) != 0;
}

namespace {

std::wstring TemporaryName() {
  static constexpr std::wstring_view letters = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  std::wstring name = L".binx-deadtime-";
  for (int i = 0; i < 6; ++i) name += letters[random() % letters.size()];
  return name;
}

}  // namespace

// Beside the target under a name of its own. It is marked for deletion from its creation until
// it is to be named, so that however the program ends meanwhile (TerminateProcess included) the
// system removes it; where the mark does not hold, it is deleted on every failure.
struct NewFile::Parts {
  explicit Parts(const Destination::Parts& destination) : Calls(CurrentSaveSystemCalls()), Old(destination) {}

  bool MarkForDeletion(bool marked) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = marked ? TRUE : FALSE;
    return Calls.SetInformation(File, FileDispositionInfo, &disposition, sizeof disposition) != 0;
  }

  SaveSystemCalls& Calls;
  const Destination::Parts& Old;
  HANDLE File = INVALID_HANDLE_VALUE;
  std::filesystem::path Path;
  bool Marked = false;
};

// Its security is the folder's, as any new file's there: nothing to keep private meanwhile.
NewFile::NewFile(const Destination& destination, bool) : parts_(std::make_unique<Parts>(*destination.parts_)) {
  Parts& parts = *parts_;
  std::filesystem::path folder = parts.Old.Target.parent_path();
  if (folder.empty()) folder = ".";
  for (int tries = 0; tries < 100; ++tries) {
    std::filesystem::path candidate = folder / TemporaryName();
    parts.File = parts.Calls.Create(candidate.c_str(), GENERIC_WRITE | DELETE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
    if (Valid(parts.File)) {
      parts.Path = std::move(candidate);
      break;
    }
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
    if (error == ERROR_ACCESS_DENIED) {
      throw BinxError(ErrorKind::CannotCreate,
                      FormatMessage(messages::CannotCreateFile,
                                    {AbsolutePathText(parts.Old.Shown),
                                     FormatMessage(messages::NoPermissionInFolder, {parts.Old.FolderText})}));
    }
    throw CannotCreateWindowsError(parts.Old.Shown, error);
  }
  if (!Valid(parts.File)) throw CannotCreateWindowsError(parts.Old.Shown, ERROR_FILE_EXISTS);
  parts.Marked = parts.MarkForDeletion(true);
}

NewFile::~NewFile() {
  Parts& parts = *parts_;
  if (parts.Path.empty()) return;
  if (Valid(parts.File)) parts.Calls.Close(parts.File);
  // Closing removed a marked file.
  if (!parts.Marked || !Valid(parts.File)) parts.Calls.Delete(parts.Path.c_str());
}

Written NewFile::Write(const std::uint8_t* bytes, std::size_t n) { return WriteSome(parts_->File, bytes, n); }

void NewFile::KeepAttributesOfTheOldFile() {
  Parts& parts = *parts_;
  const DWORD kept = parts.Old.OldAttributes & kKeptAttributes;
  if (kept == 0) return;
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = kept;  // the times left at 0 stay as they are
  if (!parts.Calls.SetInformation(parts.File, FileBasicInfo, &basic, sizeof basic)) {
    throw CannotCreateWindowsError(parts.Old.Shown, ::GetLastError());
  }
}

bool NewFile::Flush() { return parts_->Calls.Flush(parts_->File) != 0; }

void NewFile::TakeTheName() {
  Parts& parts = *parts_;
  const std::lock_guard<std::mutex> naming(NamingStep());
  if (parts.Marked && !parts.MarkForDeletion(false)) throw CannotCreateWindowsError(parts.Old.Shown, ::GetLastError());
  parts.Marked = false;
  if (!parts.Calls.Close(std::exchange(parts.File, INVALID_HANDLE_VALUE))) throw BinxError(ErrorKind::StreamWrite);
  // Not ReplaceFileW: Wine's moves the old file aside under a name of its own and leaves it
  // there when the replacement fails.
  if (!parts.Calls.Move(parts.Path.c_str(), parts.Old.Target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = ::GetLastError();
    // Windows refuses to replace a file another program holds open as it refuses a file the
    // user may not replace; the user needs to know which.
    if (error == ERROR_ACCESS_DENIED && HeldByAnotherProgram(parts.Old.Target)) {
      throw CannotCreateWindowsError(parts.Old.Shown, ERROR_SHARING_VIOLATION);
    }
    if (error == ERROR_ACCESS_DENIED) throw PermissionDenied(parts.Old.Shown);
    throw CannotCreateWindowsError(parts.Old.Shown, error);
  }
  parts.Path.clear();
}

namespace {

// The folder that a save to path puts its file in, links followed.
std::filesystem::path LandingFolder(const std::filesystem::path& path) {
  const std::filesystem::path target = WhereLinksLead(path);
  return target.has_parent_path() ? target.parent_path() : std::filesystem::path(L".");
}

std::optional<BY_HANDLE_FILE_INFORMATION> InformationOf(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (::GetFileInformationByHandle(handle, &information) == 0) return std::nullopt;
  return information;
}

std::uint64_t FileIndexOf(const BY_HANDLE_FILE_INFORMATION& information) {
  return (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
}

std::wstring ProbePrefix() {
  std::random_device random;
  const std::uint64_t bits = (static_cast<std::uint64_t>(random()) << 32) | random();
  static constexpr std::wstring_view digits = L"0123456789abcdef";
  std::wstring prefix = L".binx-deadtime-probe-";
  for (int shift = 60; shift >= 0; shift -= 4) prefix += digits[(bits >> shift) & 0xF];
  return prefix + L"-";
}

}  // namespace

std::optional<Landing> LandingOf(const std::filesystem::path& path) {
  try {
    const std::filesystem::path target = WhereLinksLead(path);
    const std::filesystem::path folder = LandingFolder(path);
    // Opened for no access at all, so that neither a reader nor a writer elsewhere is in the
    // way; backup semantics let a folder be opened.
    const Handle opened(::CreateFileW(folder.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!opened) return std::nullopt;
    const std::optional<BY_HANDLE_FILE_INFORMATION> information = InformationOf(opened.get());
    if (!information || (information->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return std::nullopt;
    return Landing{information->dwVolumeSerialNumber, FileIndexOf(*information), Utf8Text(target.filename())};
  } catch (const BinxError&) {
    return std::nullopt;
  }
}

// File names are compared as the system upper-cases them, by the invariant locale's table.
std::string CaseFoldedName(const std::string& name) {
  const std::wstring wide = WideFromUtf8(name);
  if (wide.empty()) return name;
  std::wstring upper(wide.size(), L'\0');
  const int n = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.c_str(), static_cast<int>(wide.size()),
                                upper.data(), static_cast<int>(upper.size()), nullptr, nullptr, 0);
  if (n <= 0) return name;
  upper.resize(static_cast<std::size_t>(n));
  return Utf8FromWide(upper);
}

// Marked for deletion at its creation, so that the system removes it however the program ends.
ProbeAnswer ProbeNames(const std::filesystem::path& path, const std::string& a, const std::string& b) {
  std::filesystem::path folder;
  try {
    folder = LandingFolder(path);
  } catch (const BinxError&) {
    return ProbeAnswer::CannotCreate;
  }
  const std::wstring wideA = WideFromUtf8(a);
  const std::wstring wideB = WideFromUtf8(b);
  for (int tries = 0; tries < 100; ++tries) {
    const std::wstring prefix = ProbePrefix();
    // NTFS, FAT and exFAT take names of up to 255 UTF-16 units.
    if (prefix.size() + std::max(wideA.size(), wideB.size()) > 255) return ProbeAnswer::NameTooLong;
    const std::filesystem::path made = folder / (prefix + wideA);
    const Handle probe(::CreateFileW(made.c_str(), GENERIC_WRITE | DELETE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                                     nullptr));
    if (!probe) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      return error == ERROR_FILENAME_EXCED_RANGE ? ProbeAnswer::NameTooLong : ProbeAnswer::CannotCreate;
    }
    const std::filesystem::path other = folder / (prefix + wideB);
    const Handle found(::CreateFileW(other.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!found) return ProbeAnswer::TwoNames;
    const std::optional<BY_HANDLE_FILE_INFORMATION> madeInformation = InformationOf(probe.get());
    const std::optional<BY_HANDLE_FILE_INFORMATION> foundInformation = InformationOf(found.get());
    const bool one = madeInformation && foundInformation &&
                     madeInformation->dwVolumeSerialNumber == foundInformation->dwVolumeSerialNumber &&
                     FileIndexOf(*madeInformation) == FileIndexOf(*foundInformation);
    return one ? ProbeAnswer::OneName : ProbeAnswer::TwoNames;
  }
  return ProbeAnswer::CannotCreate;
}

}  // namespace binx::app::platform
