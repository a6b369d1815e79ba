#include "app/rewrite_report.h"
#include "app/sha256.h"
#include "tests/support/record_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace binx::app {
namespace {

using binx::testing::BuildFile;
using binx::testing::Curve;
using binx::testing::RecordFields;

std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// The examples of FIPS 180-2, the empty message, and messages whose padding just fits in their
// last block, just does not, or fills a block of its own.
TEST(Sha256, TheStandardsExamples) {
  struct Row {
    std::vector<std::uint8_t> Message;
    const char* Digest;
  };
  const std::vector<Row> rows{
      {Bytes(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {Bytes("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {Bytes("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::vector<std::uint8_t>(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      {std::vector<std::uint8_t>(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::vector<std::uint8_t>(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::vector<std::uint8_t>(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
  };
  for (const Row& row : rows) EXPECT_EQ(Sha256Hex(row.Message), row.Digest);
}

TEST(Sha256, PiecesOfAnyLengthGiveTheDigestOfTheWhole) {
  const std::vector<std::uint8_t> million(1000000, 'a');
  for (const std::size_t piece : {1UL, 55UL, 56UL, 63UL, 64UL, 65UL, 1000UL}) {
    Sha256 sha;
    for (std::size_t i = 0; i < million.size(); i += piece) {
      sha.Add(std::span(million).subspan(i, std::min(piece, million.size() - i)));
    }
    const std::array<std::uint8_t, 32> digest = sha.Finish();
    EXPECT_EQ(digest[0], 0xcd) << piece;
    EXPECT_EQ(digest[31], 0xd0) << piece;
  }
}

RecordFields Corrected(RecordFields r, float deadTime) {
  r.DTenabled = 1;
  r.DeadTime = deadTime;
  return r;
}

// Stored uncorrected, but with a dead time.
RecordFields WithDeadTime(RecordFields r, float deadTime) {
  r.DeadTime = deadTime;
  return r;
}

TEST(RewriteReport, NamesTheFilesTheStoredPairsTheNewDeadTimeAndTheWarnings) {
  const std::vector<std::uint8_t> bytes =
      BuildFile(8, {Corrected(Curve(1, 0, 1, 1, {40000, 3000000}), 24.7e-9F), Curve(0, 0, 100, 5, {20, 30}),
                    Curve(3, 0, 1, 1, {5}), Corrected(Curve(2, 0, 1, 1, {7, 8}), 24.7e-9F),
                    WithDeadTime(Curve(1, 0, 1, 1, {3, 4}), 24.7e-9F)});
  const OpenedFile file{"run1.binx", 8, FileImage::FromBytes(bytes), {}};
  const RecordListing listing = ListRecords(file);
  const ImpactSettings settings{true, 30.0L};
  const FileImpact impact = ImpactOfFile(file, listing, settings);
  const std::vector<std::uint8_t> saved(10, 7);
  const RewriteReport report = MakeRewriteReport(ReportedFileOf("run1.binx", bytes),
                                                 ReportedFileOf("run1_DTmod.binx", saved), listing, impact, settings);
  EXPECT_EQ(report.Stored.size(), 3U);
  EXPECT_EQ(RewriteReportText(report, ","),
            "Dead-time rewrite by binx-deadtime " BINX_VERSION "\n"
            "\n"
            "Input:  run1.binx\n"
            "  size:    " + std::to_string(bytes.size()) + " bytes\n"
            "  SHA-256: " + Sha256Hex(bytes) + "\n"
            "Output: run1_DTmod.binx\n"
            "  size:    10 bytes\n"
            "  SHA-256: bf52943413e4b2e64c1b18f831aae28a7c3e4c2792a99500c06bf6c5a933aab5\n"
            "\n"
            "Stored before the rewrite (DTenabled, dead time), of 4 records that take a correction:\n"
            "  1, 24,700000267330324 ns: 2 records\n"
            "  0, 0 ns: 1 record\n"
            "  0, 24,700000267330324 ns: 1 record\n"
            "New dead time: 30 ns, stored as 29,99999892949745 ns (DTenabled 1)\n"
            "Records whose counts changed: 1 of 4\n"
            "\n" +
                ImpactLine(impact, settings, ".") + ".\n"
            "\n"
            "Warnings:\n"
            "  record 1: " + impact.Records[0].Warnings[0].Text + "\n"
            "  record 2: " + impact.Records[1].Warnings[0].Text + "\n"
            "\n"
            "A file corrected by this program has DTenabled 1 and the dead time in each corrected record; other "
            "tools may ignore DTenabled and correct the counts a second time.\n");

  const RewriteReport uncorrected =
      MakeRewriteReport(ReportedFileOf("a", bytes), ReportedFileOf("b", bytes), listing, impact, ImpactSettings{false, 0});
  EXPECT_THAT(RewriteReportText(uncorrected, "."),
              ::testing::HasSubstr("\nNew dead time: none, counts stored uncorrected (DTenabled 0)\n"));
}

}  // namespace
}  // namespace binx::app
