// The reader of --files-from and --files0-from lists, with this system's rules and with the
// rules of a system that counts UTF-16 units and reads lists in a code page (Windows), here
// Latin-1 with one byte left undefined.
#include "cli/file_list.h"
#include "utf16_bytes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace binx::cli {
namespace {

using ::testing::ElementsAreArray;
using ::testing::StrEq;
using ::testing::ThrowsMessage;
using binx::testing::Utf16;

std::optional<std::string> Latin1ToUtf8(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0x81) return std::nullopt;
    if (byte < 0x80) {
      text += c;
    } else {
      text += static_cast<char>(0xC0 | (byte >> 6));
      text += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return text;
}

const platform::SystemNames kPosix{4095, false, nullptr, {}};
const platform::SystemNames kWindows{32767, true, Latin1ToUtf8, "code page 28591"};

constexpr ListSeparator kLines = ListSeparator::LineEnd;
constexpr ListSeparator kNuls = ListSeparator::Nul;

const std::string kUtf8Mark = "\xEF\xBB\xBF";

std::string Times(std::size_t count, std::string_view piece) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += piece;
  return text;
}

std::u16string Times(std::size_t count, std::u16string_view piece) {
  std::u16string text;
  for (std::size_t i = 0; i < count; ++i) text += piece;
  return text;
}

std::vector<std::string> Read(const std::string& bytes, ListSeparator separator, const platform::SystemNames& system) {
  std::istringstream list(bytes);
  std::vector<std::string> names{"given.binx"};
  ReadFileList(list, "list.txt", separator, system, names);
  names.erase(names.begin());
  return names;
}

struct Row {
  const char* name;
  std::string bytes;
  std::vector<std::string> names;  // or, where error is set, the message
  std::string error = {};
  ListSeparator separator = kLines;
  const platform::SystemNames* system = &kPosix;
};

void Check(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.error.empty()) {
      EXPECT_THAT(Read(row.bytes, row.separator, *row.system), ElementsAreArray(row.names));
    } else {
      EXPECT_THAT([&] { (void)Read(row.bytes, row.separator, *row.system); }, ThrowsMessage<FileListError>(StrEq(row.error)));
    }
  }
}

TEST(FileList, LinesInEveryEncodingAListCanBeIn) {
  const std::string muller = "M\xC3\xBCller.binx";
  const std::string euro = "\xE2\x82\xAC.binx";
  const std::string face = "\xF0\x9F\x98\x80.binx";
  Check({
      {"LF", "a.binx\nb c.binx\n", {"a.binx", "b c.binx"}},
      {"CR LF, empty lines, no end on the last", "\r\na.binx\r\n\n\r\nb c.binx", {"a.binx", "b c.binx"}},
      {"a CR inside a name is kept", "a\rb\n", {"a\rb"}},
      {"without a mark, bytes as they are", "M\xFCller.binx\n\xC3\xBC\n", {"M\xFCller.binx", "\xC3\xBC"}},
      {"a UTF-8 mark is passed over", kUtf8Mark + muller + "\r\n" + euro + "\r\n", {muller, euro}},
      {"only a UTF-8 mark", kUtf8Mark, {}},
      {"only part of a mark is a name", "\xEF\xBB", {"\xEF\xBB"}},
      {"a mark only at the start", "a\n" + kUtf8Mark + "b\n", {"a", kUtf8Mark + "b"}},
      {"UTF-16LE", Utf16(u"M\u00FCller.binx\r\n\u20AC.binx\r\n"), {muller, euro}},
      {"UTF-16BE", Utf16(u"M\u00FCller.binx\n\n\u20AC.binx", false), {muller, euro}},
      {"UTF-16 beyond 16 bits", Utf16(u"\U0001F600.binx\n"), {face}},
      {"UTF-16 with the unit 0x0A00, not a line end", Utf16(u"\u0A00\n"), {"\xE0\xA8\x80"}},
      {"only a UTF-16 mark", Utf16(u""), {}},
      {"a NUL byte", std::string("a.binx\nb\0.binx\n", 15), {}, "line 2 of 'list.txt' holds a NUL byte"},
      {"a NUL in UTF-16", Utf16(std::u16string(u"a\n\nb\0c", 6)), {}, "line 3 of 'list.txt' holds a NUL character"},
      {"a UTF-16 list without its mark", std::string("a\0\n\0", 4), {}, "line 1 of 'list.txt' holds a NUL byte"},
      {"not UTF-8 after its mark", kUtf8Mark + "a\nM\xFCller\n", {},
       "line 2 of 'list.txt' is not UTF-8, as the list's byte order mark says it is"},
      {"an overlong form after a UTF-8 mark", kUtf8Mark + "\xC0\xAF\n", {},
       "line 1 of 'list.txt' is not UTF-8, as the list's byte order mark says it is"},
      {"a surrogate in UTF-8", kUtf8Mark + "\xED\xA0\x80\n", {},
       "line 1 of 'list.txt' is not UTF-8, as the list's byte order mark says it is"},
      {"a low surrogate alone", Utf16(u"a\n\xDC00.binx\n"), {},
       "line 2 of 'list.txt' is not UTF-16, as the list's byte order mark says it is: it holds an unpaired surrogate"},
      {"a high surrogate at the end of a line", Utf16(u"a\xD83D\r\nb\n"), {},
       "line 1 of 'list.txt' is not UTF-16, as the list's byte order mark says it is: it holds an unpaired surrogate"},
      {"a high surrogate before another", Utf16(u"\xD83D\xD83D\xDE00\n"), {},
       "line 1 of 'list.txt' is not UTF-16, as the list's byte order mark says it is: it holds an unpaired surrogate"},
      {"an odd number of bytes", Utf16(u"a\nb") + "c", {},
       "line 2 of 'list.txt' is not UTF-16, as the list's byte order mark says it is: the list ends in half a unit"},
      {"an odd byte after the last line end", Utf16(u"a\n") + "c", {},
       "line 2 of 'list.txt' is not UTF-16, as the list's byte order mark says it is: the list ends in half a unit"},
  });
}

TEST(FileList, NamesEndedByNuls) {
  Check({
      {"as find -print0 writes them", std::string("a.binx\0b c\nd.binx\0", 18), {"a.binx", "b c\nd.binx"}, {}, kNuls},
      {"a CR is part of a name", std::string("a\r\0\r\n\0", 6), {"a\r", "\r\n"}, {}, kNuls},
      {"no NUL after the last", std::string("a\0b", 3), {"a", "b"}, {}, kNuls},
      {"nothing", "", {}, {}, kNuls},
      {"an empty name", std::string("a\0\0b\0", 5), {}, "name 2 of 'list.txt' is empty", kNuls},
      {"an empty first name", std::string("\0", 1), {}, "name 1 of 'list.txt' is empty", kNuls},
      {"UTF-16 with the unit 0", Utf16(std::u16string(u"a\n\0\u00FC\0", 5)), {"a\n", "\xC3\xBC"}, {}, kNuls},
      {"an empty name in UTF-16", Utf16(std::u16string(u"a\0\0", 3)), {}, "name 2 of 'list.txt' is empty", kNuls},
      {"a UTF-8 mark", kUtf8Mark + std::string("a\0", 2), {"a"}, {}, kNuls},
      {"not UTF-8 after its mark", kUtf8Mark + std::string("a\0\xFF", 3), {},
       "name 2 of 'list.txt' is not UTF-8, as the list's byte order mark says it is", kNuls},
  });
}

// Where the system counts UTF-16 units, the code page reads a list that is not UTF-8 as a
// whole: one name that is not UTF-8 turns every other one too.
TEST(FileList, AListInTheCodePage) {
  const platform::SystemNames* windows = &kWindows;
  Check({
      {"UTF-8 stays UTF-8", "M\xC3\xBCller.binx\n", {"M\xC3\xBCller.binx"}, {}, kLines, windows},
      {"the code page", "a.binx\r\nM\xFCller.binx\r\n", {"a.binx", "M\xC3\xBCller.binx"}, {}, kLines, windows},
      {"a name that would be UTF-8 alone", "\xC3\xBC\n\xFC\n", {"\xC3\x83\xC2\xBC", "\xC3\xBC"}, {}, kLines, windows},
      {"NULs", std::string("\xFC\0\xC3\xBC", 5), {"\xC3\xBC", "\xC3\x83\xC2\xBC"}, {}, kNuls, windows},
      {"a byte the code page has no character for", "a\n\nb\xFC\nc\x81\n", {},
       "line 4 of 'list.txt' is neither UTF-8 nor in code page 28591 (the system's ANSI code page)", kLines, windows},
      {"a mark says UTF-8", kUtf8Mark + "\xFC\n", {}, "line 1 of 'list.txt' is not UTF-8, as the list's byte order mark says it is",
       kLines, windows},
      {"UTF-16", Utf16(u"\u00FC\n"), {"\xC3\xBC"}, {}, kLines, windows},
      {"a NUL byte is found before the code page is asked", std::string("\x81\n\xFC\0", 4), {},
       "line 2 of 'list.txt' holds a NUL byte", kLines, windows},
  });
}

// Boundary pairs at the longest path each system takes, in each unit it counts: the longest
// name passes, one unit more fails, found where the bytes count differently from the units.
TEST(FileList, TheLongestPathTheSystemTakes) {
  const std::string longest(4095, 'x');
  const std::string tooLong = "line 2 of 'list.txt' is longer than any path the system takes (4095 bytes)";
  const std::string tooLongUnits = "line 2 of 'list.txt' is longer than any path the system takes (32767 UTF-16 units)";
  const std::string emptyFirst = "\n";
  const platform::SystemNames* windows = &kWindows;
  Check({
      {"4095 bytes", emptyFirst + longest + "\n", {longest}},
      {"4095 bytes and CR LF", emptyFirst + longest + "\r\n", {longest}},
      {"4095 bytes and no end", emptyFirst + longest, {longest}},
      {"4096 bytes", emptyFirst + longest + "x\n", {}, tooLong},
      {"4095 bytes and a CR inside", emptyFirst + longest + "\rx\n", {}, tooLong},
      {"4096 bytes without an end", emptyFirst + longest + "x", {}, tooLong},
      {"4096 bytes between NULs", "\n" + longest + "x", {}, "name 1 of 'list.txt' is longer than any path the system takes (4095 bytes)",
       kNuls},
      {"4095 bytes of UTF-16", Utf16(u"\n" + Times(4095, u"x") + u"\r\n"), {longest}},
      {"4096 bytes of UTF-16", Utf16(u"\n" + Times(4095, u"x") + u"y"), {}, tooLong},
      {"4095 bytes from 2047 units of two bytes and one", Utf16(u"\n" + Times(2047, u"\u00FC") + u"x\n"),
       {Times(2047, "\xC3\xBC") + "x"}},
      {"4096 bytes from 2048 units of two bytes", Utf16(u"\n" + Times(2048, u"\u00FC") + u"\n"), {}, tooLong},
      {"32767 units of three UTF-8 bytes", "\n" + Times(32767, "\xE2\x82\xAC") + "\r\n", {Times(32767, "\xE2\x82\xAC")}, {}, kLines,
       windows},
      {"32768 units of three UTF-8 bytes", "\n" + Times(32768, "\xE2\x82\xAC") + "\n", {}, tooLongUnits, kLines, windows},
      {"32768 units in pairs", "\n" + Times(16384, "\xF0\x9F\x98\x80") + "\n", {}, tooLongUnits, kLines, windows},
      {"32767 units of the code page", "\n" + Times(32767, "\xFC"), {Times(32767, "\xC3\xBC")}, {}, kLines, windows},
      {"32768 units of the code page", "\n" + Times(32768, "\xFC"), {}, tooLongUnits, kLines, windows},
      {"32768 units of UTF-16", Utf16(u"\n" + Times(32768, u"\u20AC") + u"\n"), {}, tooLongUnits, kLines, windows},
  });
}

// A list of 64 MiB of bytes that are no separator, as good as endless: the reader gives up
// after the longest path and a few pieces of reading, not at the end of the list or of memory.
class Endless : public std::streambuf {
 public:
  explicit Endless(char fill) : piece_(4096, fill) {}
  std::size_t Given() const { return given_; }

 protected:
  int_type underflow() override {
    if (given_ >= (std::size_t{64} << 20)) return traits_type::eof();
    given_ += piece_.size();
    setg(piece_.data(), piece_.data(), piece_.data() + piece_.size());
    return traits_type::to_int_type(piece_[0]);
  }

 private:
  std::string piece_;
  std::size_t given_ = 0;
};

TEST(FileList, AListWithoutSeparatorsIsReadOnlyAsFarAsTheLongestPath) {
  struct Case {
    const char* name;
    char fill;
    ListSeparator separator;
    const platform::SystemNames& system;
    std::string error;
  };
  const std::vector<Case> cases{
      {"x, lines", 'x', kLines, kPosix, "line 1 of 'list.txt' is longer than any path the system takes (4095 bytes)"},
      {"NULs, lines (/dev/zero)", '\0', kLines, kPosix, "line 1 of 'list.txt' is longer than any path the system takes (4095 bytes)"},
      {"x, NULs", 'x', kNuls, kPosix, "name 1 of 'list.txt' is longer than any path the system takes (4095 bytes)"},
      {"x, lines, UTF-16 units", 'x', kLines, kWindows,
       "line 1 of 'list.txt' is longer than any path the system takes (32767 UTF-16 units)"},
      {"NULs, NULs (/dev/zero)", '\0', kNuls, kPosix, "name 1 of 'list.txt' is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Endless endless(c.fill);
    std::istream list(&endless);
    std::vector<std::string> names;
    EXPECT_THAT([&] { ReadFileList(list, "list.txt", c.separator, c.system, names); },
                ThrowsMessage<FileListError>(StrEq(c.error)));
    // Three bytes per unit counted, and a piece of 64 KiB read ahead.
    EXPECT_LE(endless.Given(), 3 * c.system.LongestPath + (std::size_t{128} << 10));
  }
}

}  // namespace
}  // namespace binx::cli
