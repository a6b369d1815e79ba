// How the output reaches a console or a pipe: in pieces that never split a UTF-8 sequence and
// end at a line end unless flushed.
#include "cli/utf8_line_buffer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace binx::cli {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// "ü" is two bytes, "€" three, "𝛀" four.
const std::string kU = "\xC3\xBC";
const std::string kEuro = "\xE2\x82\xAC";
const std::string kOmega = "\xF0\x9D\x9B\x80";

TEST(WholeSequencesEnd, HoldsBackOnlyASequenceLeftOpenAtTheEnd) {
  struct Row {
    std::string text;
    std::size_t end;
  };
  for (const Row& row : std::vector<Row>{
           {"", 0},
           {"M", 1},
           {"M" + kU, 3},
           {"M" + kU.substr(0, 1), 1},
           {kEuro, 3},
           {kEuro.substr(0, 2), 0},
           {kEuro.substr(0, 1), 0},
           {"a" + kOmega, 5},
           {"a" + kOmega.substr(0, 3), 1},
           {"a" + kOmega.substr(0, 2), 1},
           {"a" + kOmega.substr(0, 1), 1},
           // No UTF-8: a continuation byte without a lead, a lead that can start nothing.
           {"a\x80", 2},
           {"a\x80\x80\x80\x80", 5},
           {"a\xFF", 2},
           {kU.substr(0, 1) + "\n", 2},
       }) {
    EXPECT_EQ(WholeSequencesEnd(row.text), row.end) << ::testing::PrintToString(row.text);
  }
}

// The pieces the buffer passes on, as a console or a pipe would get them.
struct Pieces {
  std::vector<std::string> got;
  bool fails = false;
  Utf8LineBuffer::Put Put() {
    return [this](std::string_view piece) {
      got.emplace_back(piece);
      return !fails;
    };
  }
};

TEST(Utf8LineBuffer, EachLineGoesOutWhenEndedAndAFlushNeverSplitsASequence) {
  Pieces pieces;
  {
    Utf8LineBuffer buffer(pieces.Put(), true);
    std::ostream out(&buffer);
    out << "M" << kU.substr(0, 1);
    EXPECT_THAT(pieces.got, IsEmpty()) << "nothing before a line end";
    out << kU.substr(1) << "ller\tdone\n" << "next: " << kEuro.substr(0, 2) << std::flush;
    out << kEuro.substr(2) << "\r" << std::flush;
    out << "a\nb\nc";
    EXPECT_THAT(pieces.got, ElementsAre("M" + kU + "ller\tdone\n", "next: ", kEuro + "\r", "a\nb\n"));
  }
  EXPECT_EQ(pieces.got.back(), "c") << "what is left goes out at the end";
}

TEST(Utf8LineBuffer, WithoutEachLineWholeLinesGoOutWhenFullAndAllAtAFlush) {
  Pieces pieces;
  Utf8LineBuffer buffer(pieces.Put(), false);
  std::ostream out(&buffer);
  std::string lines = "a\n";
  while (lines.size() + 200 < Utf8LineBuffer::kPieceSize) lines += std::string(99, 'x') + "\n";
  const std::string half(300, 'h');
  out << lines;
  EXPECT_THAT(pieces.got, IsEmpty());
  out << half;
  EXPECT_THAT(pieces.got, ElementsAre(lines)) << "full: up to the last line end";
  out << kOmega.substr(0, 1) << std::flush;
  EXPECT_THAT(pieces.got, ElementsAre(lines, half));
  // A line longer than the buffer goes out in pieces that end after a whole sequence.
  const std::string longLine(Utf8LineBuffer::kPieceSize - 6, 'y');
  out << kOmega.substr(1) << longLine << kEuro.substr(0, 2);
  EXPECT_THAT(pieces.got, ElementsAre(lines, half, kOmega + longLine));
  out << kEuro.substr(2) << "\n" << std::flush;
  EXPECT_THAT(pieces.got, ElementsAre(lines, half, kOmega + longLine, kEuro + "\n"));
}

TEST(Utf8LineBuffer, AFailedWriteFailsTheFlushAndNothingMoreIsWritten) {
  Pieces pieces;
  pieces.fails = true;
  Utf8LineBuffer buffer(pieces.Put(), true);
  std::ostream out(&buffer);
  out << "first\n";
  EXPECT_FALSE(out.good());
  out.clear();
  out << "second\n" << std::flush;
  EXPECT_FALSE(out.good());
  EXPECT_THAT(pieces.got, ElementsAreArray({"first\n"}));
}

}  // namespace
}  // namespace binx::cli
