#include "file_list.h"

#include "app/path_text.h"
#include "app/utf8_text.h"
#include "core/binx_error.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <system_error>

namespace binx::cli {

namespace {

enum class Encoding { Bytes, Utf8, Utf16LE, Utf16BE };

// The list is read a piece at a time, so that a list without separators (/dev/zero) costs no
// more than its first name and a piece.
class Source {
 public:
  explicit Source(std::istream& in) : in_(in), buffer_(std::size_t{64} << 10) {}

  // The bytes not taken yet: at least wanted of them, unless the list ends before.
  std::string_view Ahead(std::size_t wanted) {
    if (end_ - begin_ < wanted && !ended_) {
      std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
      end_ -= begin_;
      begin_ = 0;
      while (end_ < wanted && !ended_) {
        in_.read(buffer_.data() + end_, static_cast<std::streamsize>(buffer_.size() - end_));
        end_ += static_cast<std::size_t>(in_.gcount());
        // At the end read() sets failbit with eofbit; a read error, badbit, also ends the list,
        // and the caller sees it on the stream.
        ended_ = !in_.good();
      }
    }
    return {buffer_.data() + begin_, end_ - begin_};
  }

  void Take(std::size_t count) { begin_ += count; }

 private:
  std::istream& in_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
};

Encoding TakeByteOrderMark(Source& source) {
  const std::string_view head = source.Ahead(3);
  if (head.starts_with("\xEF\xBB\xBF")) {
    source.Take(3);
    return Encoding::Utf8;
  }
  if (head.starts_with("\xFF\xFE")) {
    source.Take(2);
    return Encoding::Utf16LE;
  }
  if (head.starts_with("\xFE\xFF")) {
    source.Take(2);
    return Encoding::Utf16BE;
  }
  return Encoding::Bytes;
}

bool IsUtf16(Encoding encoding) { return encoding == Encoding::Utf16LE || encoding == Encoding::Utf16BE; }

std::uint16_t UnitAt(std::string_view bytes, std::size_t at, Encoding encoding) {
  const auto first = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]));
  const auto second = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at + 1]));
  return encoding == Encoding::Utf16LE ? static_cast<std::uint16_t>(first | (second << 8))
                                       : static_cast<std::uint16_t>((first << 8) | second);
}

// Where in bytes the first separator lies (a multiple of the unit size), npos where none does.
std::size_t FindSeparator(std::string_view bytes, Encoding encoding, std::uint16_t separator) {
  if (!IsUtf16(encoding)) return bytes.find(static_cast<char>(separator));
  for (std::size_t at = 0; at + 2 <= bytes.size(); at += 2) {
    if (UnitAt(bytes, at, encoding) == separator) return at;
  }
  return std::string_view::npos;
}

void AppendUtf8(std::string& text, std::uint32_t point) {
  if (point < 0x80) {
    text += static_cast<char>(point);
  } else if (point < 0x800) {
    text += static_cast<char>(0xC0 | (point >> 6));
    text += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    text += static_cast<char>(0xE0 | (point >> 12));
    text += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | (point >> 18));
    text += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (point & 0x3F));
  }
}

// Nothing where a surrogate is unpaired.
std::optional<std::string> Utf8FromUtf16(std::string_view bytes, Encoding encoding) {
  std::string text;
  for (std::size_t at = 0; at < bytes.size(); at += 2) {
    std::uint32_t point = UnitAt(bytes, at, encoding);
    if (point >= 0xDC00 && point <= 0xDFFF) return std::nullopt;
    if (point >= 0xD800 && point <= 0xDBFF) {
      if (at + 4 > bytes.size()) return std::nullopt;
      const std::uint32_t low = UnitAt(bytes, at + 2, encoding);
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      point = 0x10000 + ((point - 0xD800) << 10) + (low - 0xDC00);
      at += 2;
    }
    AppendUtf8(text, point);
  }
  return text;
}

// A name's length as the system counts it; a name in UTF-8 then, where it counts UTF-16 units.
std::size_t LengthOf(std::string_view name, const platform::SystemNames& system) {
  if (!system.InUtf16Units) return name.size();
  std::size_t units = 0;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) != 0x80) ++units;
    if (byte >= 0xF0) ++units;  // beyond the 16 bits: a surrogate pair
  }
  return units;
}

class ListReader {
 public:
  ListReader(std::string_view listName, ListSeparator separator, const platform::SystemNames& system)
      : listName_(listName), separator_(separator), system_(system) {}

  void Read(std::istream& list, std::vector<std::string>& names) {
    Source source(list);
    encoding_ = TakeByteOrderMark(source);
    const std::size_t unit = IsUtf16(encoding_) ? 2 : 1;
    // A list without a mark might still turn out to be in the code page; its names are looked
    // at once it has been read whole.
    const bool codePageLater = encoding_ == Encoding::Bytes && system_.AnsiToUtf8 != nullptr;
    // The most bytes a name the system takes can hold in this list: a UTF-16 unit of two bytes
    // makes at least one byte of UTF-8, and a UTF-16 unit counted by the system comes from at
    // most three bytes of UTF-8 (two of a code page); the line's carriage return besides.
    const std::size_t perUnit = unit == 2 ? 2 : system_.InUtf16Units ? 3 : 1;
    const std::size_t mostBytes = perUnit * system_.LongestPath + (separator_ == ListSeparator::LineEnd ? unit : 0);
    const auto separatorUnit = static_cast<std::uint16_t>(separator_ == ListSeparator::LineEnd ? '\n' : '\0');

    const std::size_t first = names.size();
    std::vector<std::size_t> numbers;  // of the names added, for those looked at later
    bool allUtf8 = true;
    std::string bytes;
    for (std::size_t number = 1;; ++number) {
      bytes.clear();
      bool separated = false;
      while (!separated) {
        const std::string_view ahead = source.Ahead(unit);
        if (ahead.size() < unit) {
          if (!ahead.empty()) {
            throw Error(number, "is not UTF-16, as the list's byte order mark says it is: the list ends in half a unit");
          }
          break;
        }
        const std::size_t found = FindSeparator(ahead, encoding_, separatorUnit);
        const std::size_t taken = found == std::string_view::npos ? ahead.size() - ahead.size() % unit : found;
        if (taken > mostBytes - bytes.size()) throw TooLong(number);
        bytes.append(ahead.substr(0, taken));
        source.Take(taken);
        if (found != std::string_view::npos) {
          source.Take(unit);
          separated = true;
        }
      }
      if (!separated && bytes.empty()) break;
      std::string name = NameOf(number, std::move(bytes), unit);
      if (name.empty()) {
        if (separator_ == ListSeparator::Nul) throw Error(number, "is empty");
        continue;
      }
      if (codePageLater) {
        allUtf8 = allUtf8 && app::IsUtf8(name);
        numbers.push_back(number);
      } else if (LengthOf(name, system_) > system_.LongestPath) {
        throw TooLong(number);
      }
      names.push_back(std::move(name));
    }
    if (!codePageLater) return;
    // One list is in one encoding: a single name that is not UTF-8 makes it the code page's.
    for (std::size_t i = first; i < names.size(); ++i) {
      const std::size_t number = numbers[i - first];
      if (!allUtf8) {
        std::optional<std::string> text = system_.AnsiToUtf8(names[i]);
        if (!text) throw Error(number, "is neither UTF-8 nor in " + system_.AnsiCodePage + " (the system's ANSI code page)");
        names[i] = std::move(*text);
      }
      if (LengthOf(names[i], system_) > system_.LongestPath) throw TooLong(number);
    }
  }

 private:
  // The name between two separators; a line's carriage return at its end goes.
  std::string NameOf(std::size_t number, std::string bytes, std::size_t unit) {
    if (separator_ == ListSeparator::LineEnd && bytes.size() >= unit) {
      const bool carriageReturn = unit == 1 ? bytes.back() == '\r' : UnitAt(bytes, bytes.size() - 2, encoding_) == '\r';
      // pop_back, not resize: g++ 12 at -O3 takes the resize for an overlapping copy (-Wrestrict).
      if (carriageReturn) {
        for (std::size_t i = 0; i < unit; ++i) bytes.pop_back();
      }
    }
    if (IsUtf16(encoding_)) {
      std::optional<std::string> name = Utf8FromUtf16(bytes, encoding_);
      if (!name) {
        throw Error(number, "is not UTF-16, as the list's byte order mark says it is: it holds an unpaired surrogate");
      }
      // The system would be handed the name only up to the NUL, which is another file.
      if (name->find('\0') != std::string::npos) throw Error(number, "holds a NUL character");
      return std::move(*name);
    }
    if (bytes.find('\0') != std::string::npos) throw Error(number, "holds a NUL byte");
    if (encoding_ == Encoding::Utf8 && !app::IsUtf8(bytes)) {
      throw Error(number, "is not UTF-8, as the list's byte order mark says it is");
    }
    return bytes;
  }

  FileListError Error(std::size_t number, const std::string& what) const {
    return FileListError((separator_ == ListSeparator::LineEnd ? "line " : "name ") + std::to_string(number) + " of '" +
                         std::string(listName_) + "' " + what);
  }

  FileListError TooLong(std::size_t number) const {
    return Error(number, "is longer than any path the system takes (" + std::to_string(system_.LongestPath) +
                             (system_.InUtf16Units ? " UTF-16 units)" : " bytes)"));
  }

  std::string_view listName_;
  ListSeparator separator_;
  const platform::SystemNames& system_;
  Encoding encoding_ = Encoding::Bytes;
};

}  // namespace

void ReadFileList(std::istream& list, std::string_view listName, ListSeparator separator,
                  const platform::SystemNames& system, std::vector<std::string>& names) {
  ListReader(listName, separator, system).Read(list, names);
}

void AddListedFiles(const std::string& listName, ListSeparator separator, std::vector<std::string>& files) {
  const platform::SystemNames system = platform::NamesOfSystem();
  if (listName == "-") {
    platform::ReadStandardInputAsBytes();
    ReadFileList(std::cin, listName, separator, system, files);
    if (std::cin.bad()) throw BinxError(ErrorKind::StreamRead);
    return;
  }
  const std::filesystem::path path = app::PathFromUtf8(listName);
  std::error_code ignored;
  // A folder opens for reading and then reads as nothing at all.
  if (std::filesystem::is_directory(path, ignored)) throw app::CannotOpenError(path, EISDIR);
  errno = 0;
  std::ifstream list(path, std::ios::binary);
  if (!list) throw app::CannotOpenError(path, errno != 0 ? errno : EIO);
  ReadFileList(list, listName, separator, system, files);
  if (list.bad()) throw app::CannotOpenError(path, errno != 0 ? errno : EIO);
}

}  // namespace binx::cli
