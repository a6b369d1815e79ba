#include "records_view_content.h"

#include "dead_time_text.h"
#include "path_text.h"

#include "core/binx_error.h"
#include "core/messages.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <utility>

namespace binx::app {

namespace {

std::string FileName(const std::string& path) { return Utf8Text(PathFromUtf8(path).filename()); }

bool Disagrees(const RecordReport& report) {
  return report.Agreement == ReferenceAgreement::Differs || report.Agreement == ReferenceAgreement::NotComparable;
}

std::string Records(std::int64_t count, std::string_view separator) {
  return GroupedNumber(count, separator) + (count == 1 ? " record" : " records");
}

bool StopsASave(const ListedRecord& record, const RecordImpact* impact) {
  return record.Report.ChannelTimeFails || (impact != nullptr && impact->SaveFailure);
}

bool Has(const std::vector<MarkKind>& kinds, MarkKind kind) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

const ListedRecord* ReferenceOf(const RecordListing& listing) {
  // Numbers count the listed records from 1, so the reference sits at its number less one.
  const std::int64_t n = listing.ReferenceNumber;
  if (n < 1 || n > static_cast<std::int64_t>(listing.Records.size())) return nullptr;
  const ListedRecord& record = listing.Records[static_cast<std::size_t>(n - 1)];
  return record.Report.Number == n ? &record : nullptr;
}

// As the dead-time column shows them, unless that shows two different ones alike.
std::pair<std::string, std::string> DeadTimesNsText(float own, float reference, std::string_view separator) {
  const auto fixed = [separator](float seconds) { return FormatFixed(static_cast<double>(seconds) * 1e9, 3, separator); };
  std::string a = fixed(own);
  std::string b = fixed(reference);
  if (a == b) {
    const auto precise = [separator](float seconds) {
      char buffer[64];
      const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(seconds) * 1e9,
                                        std::chars_format::general, 9);
      std::string text(buffer, result.ptr);
      if (const std::size_t point = text.find('.'); point != std::string::npos) text.replace(point, 1, separator);
      return text;
    };
    a = precise(own);
    b = precise(reference);
  }
  return {a + " ns", b + " ns"};
}

std::string DifferenceSentence(const ListedRecord& record, const ListedRecord* reference, const std::string& number,
                               std::string_view separator) {
  if (reference == nullptr) {
    return FormatMessage("Its DTenabled or dead time differs from those of the reference, record %s.", {number});
  }
  const RecordReport& r = record.Report;
  const RecordReport& ref = reference->Report;
  const bool flag = r.DTenabled != ref.DTenabled;
  const bool time = r.DeadTime != ref.DeadTime;
  const std::string ownFlag = std::to_string(r.DTenabled);
  const std::string refFlag = std::to_string(ref.DTenabled);
  const auto [ownTime, refTime] = DeadTimesNsText(r.DeadTime, ref.DeadTime, separator);
  if (flag && time) {
    return FormatMessage("Its DTenabled and dead time, %s and %s, differ from those of the reference, record %s: %s and %s.",
                         {ownFlag, ownTime, number, refFlag, refTime});
  }
  if (flag) {
    return FormatMessage("Its DTenabled, %s, differs from that of the reference, record %s: %s.", {ownFlag, number, refFlag});
  }
  return FormatMessage("Its dead time, %s, differs from that of the reference, record %s: %s.", {ownTime, number, refTime});
}

std::string Changes(std::int64_t count, std::string_view group, const MarkThresholds& thresholds,
                    std::string_view separator) {
  return GroupedNumber(count, group) + (count == 1 ? " changes" : " change") + " a count by " +
         ShortestText(thresholds.ChangePercent, separator) + " % or more";
}

std::string Loads(std::int64_t count, std::string_view group, const MarkThresholds& thresholds,
                  std::string_view separator) {
  return GroupedNumber(count, group) + (count == 1 ? " loads" : " load") + " a channel to " +
         ShortestText(thresholds.Load, separator) + " or more";
}

}  // namespace

std::string ShortestText(double value, std::string_view decimalSeparator) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, result.ptr);
  if (const std::size_t point = text.find('.'); point != std::string::npos) text.replace(point, 1, decimalSeparator);
  return text;
}

std::vector<MarkKind> MarkKinds(const ListedRecord& record, const RecordImpact* impact,
                                const MarkThresholds& thresholds) {
  std::vector<MarkKind> kinds;
  if (record.Report.Agreement == ReferenceAgreement::Differs) kinds.push_back(MarkKind::DeadTimeDiffers);
  if (record.Report.Agreement == ReferenceAgreement::NotComparable) kinds.push_back(MarkKind::NotComparable);
  if (record.Report.ChannelTimeFails) {
    kinds.push_back(MarkKind::StopsEverySave);
  } else if (impact != nullptr && impact->SaveFailure) {
    kinds.push_back(MarkKind::SaveFails);
  }
  // A record a save fails on has no saved counts whose figures could mean anything.
  if (impact == nullptr || !impact->Correctable || StopsASave(record, impact)) return kinds;
  if (impact->DeadFractionNew && *impact->DeadFractionNew >= thresholds.Load) kinds.push_back(MarkKind::LoadHigh);
  if (impact->LargestChangePercent && std::fabs(*impact->LargestChangePercent) >= thresholds.ChangePercent) {
    kinds.push_back(MarkKind::ChangeLarge);
  }
  return kinds;
}

bool IsMarked(const ListedRecord& record, const RecordImpact* impact, const MarkThresholds& thresholds) {
  return !MarkKinds(record, impact, thresholds).empty();
}

const RecordImpact* ImpactOf(const std::vector<RecordImpact>& impacts, const RecordListing& listing, std::size_t row) {
  if (row >= impacts.size() || row >= listing.Records.size()) return nullptr;
  const RecordImpact& impact = impacts[row];
  // Figures of another listing (a stale walk) must not mark this one's rows.
  return impact.Number == listing.Records[row].Report.Number ? &impact : nullptr;
}

std::string MarkReason(const ListedRecord& record, const RecordListing& listing, const RecordImpact* impact,
                       const MarkThresholds& thresholds, std::string_view decimalSeparator) {
  const std::vector<MarkKind> kinds = MarkKinds(record, impact, thresholds);
  const std::string reference = std::to_string(listing.ReferenceNumber);
  std::string reason;
  const auto add = [&reason](const std::string& sentence) {
    if (!reason.empty()) reason += '\n';
    reason += sentence;
  };
  for (const MarkKind kind : kinds) {
    switch (kind) {
      case MarkKind::DeadTimeDiffers:
        add(DifferenceSentence(record, ReferenceOf(listing), reference, decimalSeparator));
        break;
      case MarkKind::NotComparable:
        add(FormatMessage("Its dead time or that of the reference, record %s, is not a number: they cannot be compared.",
                          {reference}));
        break;
      case MarkKind::StopsEverySave: add(FormatMessage("It stops every save: %s.", {RewriteRefusal(record)})); break;
      case MarkKind::SaveFails:
        add(FormatMessage("A save with the Output settings as they stand fails on it: %s.", {*impact->SaveFailure}));
        break;
      case MarkKind::LoadHigh:
        add(FormatMessage("The new dead time loads channel %s to %s, %s or more; from a load of 0.5 on the correction at least doubles a count.",
                          {std::to_string(impact->PeakChannel.value_or(0)),
                           FormatFixed(*impact->DeadFractionNew, 4, decimalSeparator),
                           ShortestText(thresholds.Load, decimalSeparator)}));
        break;
      case MarkKind::ChangeLarge:
        add(FormatMessage("A save changes channel %s by %s %, %s % or more.",
                          {std::to_string(impact->LargestChangeChannel.value_or(0)),
                           FormatFixed(*impact->LargestChangePercent, 3, decimalSeparator),
                           ShortestText(thresholds.ChangePercent, decimalSeparator)}));
        break;
    }
  }
  return reason;
}

std::string RecordsCountLine(const RecordListing& listing, const std::vector<RecordImpact>& impacts,
                             const MarkThresholds& thresholds, std::string_view groupSeparator,
                             std::string_view decimalSeparator) {
  const auto total = static_cast<std::int64_t>(listing.Records.size());
  if (total == 0 || listing.ReferenceNumber == 0) return RecordsCountLine(listing, groupSeparator);
  std::int64_t disagreeing = 0;
  std::int64_t stopping = 0;
  std::int64_t correctable = 0;
  std::int64_t loaded = 0;
  std::int64_t changing = 0;
  for (std::size_t row = 0; row < listing.Records.size(); ++row) {
    const ListedRecord& record = listing.Records[row];
    const std::vector<MarkKind> kinds = MarkKinds(record, ImpactOf(impacts, listing, row), thresholds);
    if (record.Report.Correctable) ++correctable;
    if (Disagrees(record.Report)) ++disagreeing;
    if (Has(kinds, MarkKind::StopsEverySave) || Has(kinds, MarkKind::SaveFails)) ++stopping;
    if (Has(kinds, MarkKind::LoadHigh)) ++loaded;
    if (Has(kinds, MarkKind::ChangeLarge)) ++changing;
  }
  const std::string reference = "record " + std::to_string(listing.ReferenceNumber);
  std::string line;
  if (disagreeing == 0 && stopping == 0) {
    if (total == 1) {
      line = "The only record is the reference, " + reference;
    } else if (correctable == total) {
      line = "All " + Records(total, groupSeparator) + " agree with " + reference;
    } else {
      line = "All " + GroupedNumber(correctable, groupSeparator) + " correctable of " + Records(total, groupSeparator) +
             " agree with " + reference;
    }
  } else {
    line = disagreeing == 0 ? "None of " + Records(total, groupSeparator) + " disagrees with " + reference
                            : GroupedNumber(disagreeing, groupSeparator) + " of " + Records(total, groupSeparator) +
                                  (disagreeing == 1 ? " disagrees with " : " disagree with ") + reference;
    if (stopping != 0) {
      line += "; " + GroupedNumber(stopping, groupSeparator) + (stopping == 1 ? " stops" : " stop") + " a save";
    }
  }
  if (changing != 0) line += "; " + Changes(changing, groupSeparator, thresholds, decimalSeparator);
  if (loaded != 0) line += "; " + Loads(loaded, groupSeparator, thresholds, decimalSeparator);
  return line;
}

std::string EmptyTableText(const RecordListing& listing, const std::vector<RecordImpact>& impacts,
                           const MarkThresholds& thresholds, bool onlyMarked, std::string_view decimalSeparator) {
  if (listing.Records.empty() || !onlyMarked) return EmptyTableText(listing, onlyMarked);
  for (std::size_t row = 0; row < listing.Records.size(); ++row) {
    if (IsMarked(listing.Records[row], ImpactOf(impacts, listing, row), thresholds)) return {};
  }
  if (listing.ReferenceNumber == 0) return "No record is shown: none takes dead-time correction.";
  return "No record is shown: none disagrees with record " + std::to_string(listing.ReferenceNumber) +
         ", stops a save, changes a count by " + ShortestText(thresholds.ChangePercent, decimalSeparator) +
         " % or more or loads a channel to " + ShortestText(thresholds.Load, decimalSeparator) + " or more.";
}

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
