#include "records_view_content.h"

#include "dead_time_text.h"
#include "path_text.h"

#include "core/binx_error.h"
#include "core/messages.h"

#include <exception>

namespace binx::app {

namespace {

std::string FileName(const std::string& path) { return Utf8Text(PathFromUtf8(path).filename()); }

bool Disagrees(const RecordReport& report) {
  return report.Agreement == ReferenceAgreement::Differs || report.Agreement == ReferenceAgreement::NotComparable;
}

std::string Records(std::int64_t count, std::string_view separator) {
  return GroupedNumber(count, separator) + (count == 1 ? " record" : " records");
}

}  // namespace

std::string RecordsTitle(const std::optional<RecordsShown>& shown) {
  if (!shown) return "Records";
  if (shown->SavedPath) return "Records as saved to " + FileName(*shown->SavedPath);
  return "Records of " + FileName(shown->OpenedPath);
}

std::string RecordsShownLine(const std::optional<RecordsShown>& shown) {
  if (!shown) return "No file is open.";
  if (shown->SavedPath) return "The records as saved to " + *shown->SavedPath + ", which the next save starts from.";
  return "The file " + shown->OpenedPath + " as opened.";
}

std::string GroupedNumber(std::int64_t value, std::string_view groupSeparator) {
  const bool negative = value < 0;
  // Through the unsigned form, so that the most negative value has a magnitude too.
  std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && (digits.size() - i) % 3 == 0) text += groupSeparator;
    text += digits[i];
  }
  return negative ? "-" + text : text;
}

bool IsMarked(const ListedRecord& record) { return Disagrees(record.Report) || record.Report.ChannelTimeFails; }

std::string MarkReason(const ListedRecord& record, std::int64_t referenceNumber) {
  std::string reason;
  const std::string reference = std::to_string(referenceNumber);
  if (record.Report.Agreement == ReferenceAgreement::Differs) {
    reason = FormatMessage("Its DTenabled or dead time differs from those of the reference, record %s.", {reference});
  } else if (record.Report.Agreement == ReferenceAgreement::NotComparable) {
    reason = FormatMessage(
        "Its dead time or that of the reference, record %s, is not a number: they cannot be compared.", {reference});
  }
  if (record.Report.ChannelTimeFails) {
    if (!reason.empty()) reason += '\n';
    reason += FormatMessage("It stops every save: %s.", {RewriteRefusal(record)});
  }
  return reason;
}

std::string RecordsCountLine(const RecordListing& listing, std::string_view groupSeparator) {
  const auto total = static_cast<std::int64_t>(listing.Records.size());
  if (total == 0) return listing.StoppedBy ? "No record could be read." : std::string();
  if (listing.ReferenceNumber == 0) {
    return "None of the " + Records(total, groupSeparator) +
           " is of a type that takes dead-time correction: there is nothing to compare";
  }
  std::int64_t disagreeing = 0;
  std::int64_t stopping = 0;
  std::int64_t correctable = 0;
  for (const ListedRecord& record : listing.Records) {
    if (record.Report.Correctable) ++correctable;
    if (Disagrees(record.Report)) ++disagreeing;
    if (record.Report.ChannelTimeFails) ++stopping;
  }
  const std::string reference = "record " + std::to_string(listing.ReferenceNumber);
  if (disagreeing == 0 && stopping == 0) {
    if (total == 1) return "The only record is the reference, " + reference;
    if (correctable == total) return "All " + Records(total, groupSeparator) + " agree with " + reference;
    return "All " + GroupedNumber(correctable, groupSeparator) + " correctable of " + Records(total, groupSeparator) +
           " agree with " + reference;
  }
  std::string line = disagreeing == 0 ? "None of " + Records(total, groupSeparator) + " disagrees with " + reference
                                      : GroupedNumber(disagreeing, groupSeparator) + " of " +
                                            Records(total, groupSeparator) +
                                            (disagreeing == 1 ? " disagrees with " : " disagree with ") + reference;
  if (stopping != 0) line += "; " + GroupedNumber(stopping, groupSeparator) + (stopping == 1 ? " stops" : " stop") + " a save";
  return line;
}

std::string EmptyTableText(const RecordListing& listing, bool onlyMarked) {
  if (listing.Records.empty()) return listing.StoppedBy ? "The first record cannot be read." : "The file holds no records.";
  if (!onlyMarked) return {};
  for (const ListedRecord& record : listing.Records) {
    if (IsMarked(record)) return {};
  }
  if (listing.ReferenceNumber == 0) return "No record is shown: none takes dead-time correction.";
  return "No record is shown: none disagrees with record " + std::to_string(listing.ReferenceNumber) +
         " or stops a save.";
}

std::optional<std::string> SaveFailure(const OpenedFile& file, const ListedRecord& record, bool applyCorrection,
                                       const std::optional<Extended>& requestedDeadTimeNs) {
  if (!record.Report.Correctable) return std::nullopt;
  if (record.Report.ChannelTimeFails) return RewriteRefusal(record);
  if (!requestedDeadTimeNs) return std::nullopt;
  try {
    const RecordCounts counts = ReadRecordCounts(file, record.Report, applyCorrection, *requestedDeadTimeNs);
    if (counts.RewriteError) return std::string(counts.RewriteError->what());
  } catch (const BinxError& error) {
    return std::string(error.what());
  }
  return std::nullopt;
}

std::string RewriteText(const ListedRecord& record, const std::optional<std::string>& saveFailure) {
  if (!record.Report.Correctable) return "-";
  if (record.Report.ChannelTimeFails) return RewriteRefusal(record);
  return saveFailure ? *saveFailure : "yes";
}

std::string SavedLegend(bool applyCorrection, const std::optional<Extended>& requestedDeadTimeNs,
                        std::string_view decimalSeparator) {
  if (!applyCorrection) return "as saved, uncorrected";
  if (!requestedDeadTimeNs) return "as saved";
  std::string number = FormatFixed(static_cast<double>(*requestedDeadTimeNs), 6, decimalSeparator);
  // "24.700000" reads as the user typed it once its trailing zeros are gone.
  if (number.find(decimalSeparator) != std::string::npos) {
    while (!number.empty() && number.back() == '0') number.pop_back();
    if (number.ends_with(decimalSeparator)) number.erase(number.size() - decimalSeparator.size());
  }
  return "as saved with " + number + " ns";
}

}  // namespace binx::app
