#include "record_counts.h"

#include "core/binx_layout.h"
#include "core/dead_time_rewrite.h"
#include "core/file_image.h"
#include "core/messages.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <span>

namespace binx::app {

namespace {

// The opened file's bytes under a cursor of their own. The walks here only read, so the
// bytes are lent rather than copied: copying a large file would cost more than walking it.
class LentBytes final : public ImageStorage {
 public:
  explicit LentBytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint8_t* Data() override { return const_cast<std::uint8_t*>(bytes_.data()); }

 private:
  std::span<const std::uint8_t> bytes_;
};

FileImage ReadOnlyView(const OpenedFile& file) {
  const std::span<const std::uint8_t> bytes = file.Image.Bytes();
  return FileImage(std::make_unique<LentBytes>(bytes), static_cast<std::int64_t>(bytes.size()));
}

RecordHeader HeaderAt(FileImage& image, const HeaderLayout& layout, std::int64_t offset) {
  image.Seek(offset);
  return ReadRecordHeader(image, layout);
}

const HeaderLayout& LayoutOf(const OpenedFile& file) {
  const HeaderLayout* layout = LayoutFor(file.BinVersion);
  if (layout == nullptr) throw BinxError(ErrorKind::UnsupportedVersion);
  return *layout;
}

}  // namespace

RecordListing ListRecords(const OpenedFile& file) {
  RecordListing listing;
  FileImage image = ReadOnlyView(file);
  try {
    ReportRecords(image, file.BinVersion, [&](const RecordReport& report) {
      if (report.Agreement == ReferenceAgreement::Reference) listing.ReferenceNumber = report.Number;
      listing.Records.push_back({report, FpFault::None});
    });
  } catch (const BinxError& error) {
    listing.StoppedBy = error;
  }
  if (listing.Records.empty()) return listing;

  // The report only says that the channel time fails; which fault it is takes the header
  // again, and such records are rare enough to be read twice.
  const HeaderLayout& layout = LayoutOf(file);
  ExtendedPrecisionScope precision;
  for (ListedRecord& record : listing.Records) {
    if (!record.Report.ChannelTimeFails) continue;
    record.ChannelTimeFault = ComputeChannelTime(HeaderAt(image, layout, record.Report.Offset)).Fault;
  }
  return listing;
}

const char* MeasTypeName(std::uint8_t measType) {
  static constexpr std::array<const char*, 14> names{
      "TL", "OSL", "IRSL", "M-IR", "M-VIS", "TOL", "TRPOSL", "RIR", "RBR", "USER", "POSL", "SGOSL", "RL", "XRF"};
  return measType < names.size() ? names[measType] : "-";
}

const char* RecordTypeName(const RecordReport& report) {
  return report.Roi ? "ROI" : MeasTypeName(report.MeasType);
}

const char* AgreementText(ReferenceAgreement agreement) {
  switch (agreement) {
    case ReferenceAgreement::Reference: return "ref";
    case ReferenceAgreement::Agrees: return "yes";
    case ReferenceAgreement::Differs:
    case ReferenceAgreement::NotComparable: return "no";
    case ReferenceAgreement::NotCorrectable: break;
  }
  return "-";
}

std::string RewriteRefusal(const ListedRecord& record) {
  if (!record.Report.ChannelTimeFails) return {};
  // Without counts there is no channel to spread the time over, whichever fault that raises.
  if (record.Report.PointCount == 0) return "no points";
  switch (record.ChannelTimeFault) {
    case FpFault::DivisionByZero: return "cannot compute channel time: division by zero";
    case FpFault::Overflow: return "cannot compute channel time: overflow";
    case FpFault::Invalid:
    case FpFault::None: break;
  }
  return "cannot compute channel time: invalid operation";
}

std::string StopText(const RecordListing& listing) {
  if (!listing.StoppedBy) return {};
  const std::string number = std::to_string(listing.Records.size() + 1);
  return FormatMessage("The listing stops at record %s: %s.", {number, listing.StoppedBy->what()});
}

RecordCounts ReadRecordHeaderAndTime(const OpenedFile& file, const RecordReport& record) {
  FileImage view = ReadOnlyView(file);
  RecordCounts result;
  ExtendedPrecisionScope precision;
  result.Header = HeaderAt(view, LayoutOf(file), record.Offset);
  result.Time = ComputeChannelTime(result.Header);
  return result;
}

RecordCounts ReadRecordCounts(const OpenedFile& file, const RecordReport& record, bool applyCorrection,
                              Extended requestedDeadTimeNs) {
  const HeaderLayout& layout = LayoutOf(file);
  FileImage view = ReadOnlyView(file);
  RecordCounts result;
  {
    ExtendedPrecisionScope precision;
    result.Header = HeaderAt(view, layout, record.Offset);
    result.Time = ComputeChannelTime(result.Header);
  }

  // The record alone, cut where the file is cut, so that its rewrite fails as the file's would.
  const std::int64_t countBytes = std::clamp<std::int64_t>(CountBlockSize(record.PointCount), 0,
                                                           view.Size() - view.Position());
  FileImage copy = FileImage::FromBytes(view.Bytes().subspan(static_cast<std::size_t>(record.Offset),
                                                             static_cast<std::size_t>(layout.HeaderSize + countBytes)));
  try {
    copy.Seek(0);
    const RecordHeader header = ReadRecordHeader(copy, layout);
    ReadCountBlock(copy, header, result.Stored);
  } catch (const BinxError&) {
    // The rewrite below meets the same cut-short block and says so.
  }

  try {
    RewriteDeadTime(copy, file.BinVersion, applyCorrection, requestedDeadTimeNs);
  } catch (const BinxError& error) {
    // In the copy the record is the first; the message is to name it as the file numbers it.
    if (error.Kind() == ErrorKind::CountOutOfRange) {
      result.RewriteError = BinxError(ErrorKind::CountOutOfRange,
                                      FormatMessage(messages::CorrectedCountOutOfRange, {std::to_string(record.Number)}));
    } else {
      result.RewriteError = error;
    }
    return result;
  }
  copy.Seek(0);
  const RecordHeader header = ReadRecordHeader(copy, layout);
  ReadCountBlock(copy, header, result.Saved);
  return result;
}

std::optional<double> LargestChangePercent(const std::vector<std::int32_t>& stored,
                                           const std::vector<std::int32_t>& saved) {
  if (stored.size() != saved.size()) return std::nullopt;
  std::optional<double> largest;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    if (stored[i] == 0) continue;
    const double old = stored[i];
    const double change = std::abs(static_cast<double>(saved[i]) - old) / std::abs(old) * 100.0;
    if (!largest || change > *largest) largest = change;
  }
  return largest;
}

}  // namespace binx::app
