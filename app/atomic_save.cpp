#include "atomic_save.h"

#include "app_messages.h"
#include "load_save_platform.h"
#include "path_text.h"

#include "core/binx_error.h"

#include <algorithm>
#include <cerrno>
#include <string_view>

namespace binx::app {

namespace {

using platform::FileKind;

BinxError CannotCreate(const std::filesystem::path& path, std::string_view reason) {
  return BinxError(ErrorKind::CannotCreate,
                   FormatMessage(messages::CannotCreateFile, {AbsolutePathText(path), reason}));
}

template <class Output>
void WriteAll(Output& output, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t chunk = std::min<std::size_t>(bytes.size() - done, std::size_t{1} << 30);
    const platform::Written written = output.Write(bytes.data() + done, chunk);
    // A signal handled meanwhile (a terminal's resize, a child's end) is no reason to fail.
    if (written.Interrupted) continue;
    // A full disk, a file-size limit (SIGXFSZ is ignored meanwhile) or an I/O error.
    if (written.Bytes == 0) throw BinxError(ErrorKind::StreamWrite);
    done += written.Bytes;
  }
}

}  // namespace

void SaveAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, ReaderWait fifoReader) {
  const platform::Destination destination(path);
  switch (destination.Kind()) {
    case FileKind::Folder:
      throw CannotCreateError(path, EISDIR);
    case FileKind::Socket:
      throw CannotCreate(path, messages::IsASocket);
    // A partition written over by mistake is lost; nobody stores a BINX file on a raw disk.
    case FileKind::BlockDevice:
      throw CannotCreate(path, messages::IsABlockDevice);
    // Renaming over /dev/null or a pipe would replace it; the bytes go through, as cp sends them.
    case FileKind::Stream: {
      platform::StreamOutput stream(destination, fifoReader == ReaderWait::Wait);
      WriteAll(stream, bytes);
      if (!stream.Close()) throw BinxError(ErrorKind::StreamWrite);
      return;
    }
    case FileKind::Nothing:
    case FileKind::RegularFile:
      break;
  }
  const bool replacing = destination.Kind() == FileKind::RegularFile;
  // Renaming needs only the folder: a file the user may not write would be replaced all the same.
  if (replacing) destination.CheckReplaceable();
  platform::NewFile file(destination, replacing);
  WriteAll(file, bytes);
  if (replacing) file.KeepAttributesOfTheOldFile();
  if (!file.Flush()) throw BinxError(ErrorKind::StreamWrite);
  file.TakeTheName();
  destination.SyncFolder();
}

}  // namespace binx::app
