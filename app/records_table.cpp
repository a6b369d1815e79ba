#include "records_table.h"

#include "dead_time_text.h"
#include "records_view_content.h"
#include "utf8_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

namespace binx::app {

namespace {

const char* const kColumnTitles[RecordsColumnCount] = {
    "record", "offset", "type", "points", "DTenabled", "dead time (ns)", "agrees", "rewrite",
    "position", "run", "set", "grain", "sample", "light source", "power (%)", "channel time (s)",
    "peak rate (cps)", "dead fraction stored", "dead fraction new", "largest change (%)", "summed change (%)"};

const int kWidthsInDigits[RecordsColumnCount] = {9, 12, 11, 10, 10, 14, 7, 24, 9, 6, 6, 7, 22,
                                                 16, 9, 16, 15, 19, 17, 18, 0};

const char* const kLightSourceNames[] = {"none", "lamp", "IR diodes/IR laser", "calibration LED", "blue diodes",
                                         "white light", "green laser (single grain)", "IR laser (single grain)"};

constexpr double kAbsent = std::numeric_limits<double>::quiet_NaN();

double KeyOf(const std::optional<double>& value) { return value ? *value : kAbsent; }

// Unicode scalar values, which is what a reader counts as characters.
std::size_t CharacterCount(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// The order of the agrees column: the reference, those that agree, those that do not.
int AgreementRank(ReferenceAgreement agreement) {
  switch (agreement) {
    case ReferenceAgreement::Reference: return 0;
    case ReferenceAgreement::Agrees: return 1;
    case ReferenceAgreement::Differs: return 2;
    case ReferenceAgreement::NotComparable: return 3;
    case ReferenceAgreement::NotCorrectable: break;
  }
  return 4;
}

// The shortest decimal that reads back as the stored float: 90.5, 12.3, not 12.300000190734863.
std::string FloatText(float value, const std::string& separator) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, result.ptr);
  if (const std::size_t point = text.find('.'); point != std::string::npos) text.replace(point, 1, separator);
  return text;
}

bool ValidColumn(int column) { return column >= 0 && column < RecordsColumnCount; }

}  // namespace

const char* RecordsColumnTitle(int column) { return ValidColumn(column) ? kColumnTitles[column] : ""; }

bool LeftAligned(int column) {
  return column == ColType || column == ColAgrees || column == ColRewrite || column == ColSample ||
         column == ColLightSource;
}

const char* LightSourceName(std::uint8_t lightSource) {
  return lightSource < std::size(kLightSourceNames) ? kLightSourceNames[lightSource] : "-";
}

int ColumnWidthInDigits(int column) { return ValidColumn(column) ? kWidthsInDigits[column] : 0; }

std::string SampleText(const std::string& sample) {
  const bool utf8 = IsUtf8(sample);
  std::string text;
  text.reserve(sample.size() * 2);
  for (const char c : sample) {
    const auto byte = static_cast<unsigned char>(c);
    // A tab or line end would break a row of the copied text in two.
    if (byte < 0x20 || byte == 0x7F) {
      text += ' ';
    } else if (byte < 0x80 || utf8) {
      text += c;
    } else {
      text += static_cast<char>(0xC0 | (byte >> 6));
      text += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return text;
}

void RecordsTable::SetListing(RecordListing listing, const OpenedFile* file, std::string decimalSeparator) {
  Records = std::move(listing);
  File = file;
  DecimalSeparator = std::move(decimalSeparator);
  SaveFailures.assign(Records.Records.size(), std::nullopt);
  ImpactFigures.clear();
}

void RecordsTable::SetOutputSettings(bool applyCorrection, std::optional<Extended> requestedDeadTimeNs) {
  ApplyCorrection = applyCorrection;
  RequestedDeadTimeNs = requestedDeadTimeNs;
  SaveFailures.assign(Records.Records.size(), std::nullopt);
  ImpactFigures.clear();
}

void RecordsTable::SetImpacts(std::vector<RecordImpact> impacts) { ImpactFigures = std::move(impacts); }

const RecordImpact* RecordsTable::Impact(std::size_t row) const { return ImpactOf(ImpactFigures, Records, row); }

std::vector<MarkKind> RecordsTable::MarkKindsOf(std::size_t row) const {
  return MarkKinds(Records.Records.at(row), Impact(row), Thresholds);
}

std::optional<std::string> RecordsTable::RowSaveFailure(std::size_t row) const {
  if (!Records.Records[row].Report.Correctable) return std::nullopt;
  if (const RecordImpact* impact = Impact(row)) return impact->SaveFailure;
  return SaveFailure(row);
}

const std::optional<std::string>& RecordsTable::SaveFailure(std::size_t row) const {
  if (!SaveFailures[row]) {
    SaveFailures[row] = File == nullptr ? std::nullopt
                                        : app::SaveFailure(*File, Records.Records[row], ApplyCorrection,
                                                           RequestedDeadTimeNs);
  }
  return *SaveFailures[row];
}

bool RecordsTable::Marked(std::size_t row) const { return !MarkKindsOf(row).empty(); }

std::string RecordsTable::Text(std::size_t row, int column) const {
  const ListedRecord& record = Records.Records.at(row);
  const RecordReport& r = record.Report;
  switch (column) {
    case ColRecord: return std::to_string(r.Number);
    case ColOffset: return std::to_string(r.Offset);
    case ColType:
      // An ROI record's type byte means nothing; showing it beside a type name would mislead.
      if (r.Roi) return "ROI";
      return std::to_string(r.MeasType) + " " + MeasTypeName(r.MeasType);
    case ColPoints: return std::to_string(r.PointCount);
    case ColDTenabled: return std::to_string(r.DTenabled);
    case ColDeadTime: return FormatFixed(static_cast<double>(r.DeadTime) * 1e9, 3, DecimalSeparator);
    case ColAgrees: return AgreementText(r.Agreement);
    case ColRewrite: return RewriteText(record, RowSaveFailure(row));
    case ColPosition: return std::to_string(r.Position);
    case ColRun: return std::to_string(r.Run);
    case ColSet: return std::to_string(r.Set);
    case ColGrain: return std::to_string(r.Grain);
    case ColSample: return SampleText(r.Sample);
    case ColLightSource: return std::to_string(r.LightSource) + " " + LightSourceName(r.LightSource);
    case ColLightPower: return FloatText(r.LightPower, DecimalSeparator);
    default: return ImpactText(row, column);
  }
}

std::string RecordsTable::ImpactText(std::size_t row, int column) const {
  const RecordImpact* impact = Impact(row);
  if (impact == nullptr) return "-";
  const auto text = [this](const std::optional<double>& value, int decimals) {
    return value ? FormatFixed(*value, decimals, DecimalSeparator) : std::string("-");
  };
  switch (column) {
    case ColChannelTime:
      return impact->ChannelTimeSeconds ? ShortestText(*impact->ChannelTimeSeconds, DecimalSeparator) : "-";
    case ColPeakRate: return text(impact->PeakRateCps, 0);
    case ColDeadFractionStored: return text(impact->DeadFractionStored, 4);
    case ColDeadFractionNew: return text(impact->DeadFractionNew, 4);
    case ColLargestChange: return text(impact->LargestChangePercent, 3);
    case ColSummedChange: return text(impact->TotalChangePercent, 3);
    default: return {};
  }
}

std::string RecordsTable::ToolTip(std::size_t row, int column) const {
  const ListedRecord& record = Records.Records.at(row);
  const RecordImpact* impact = Impact(row);
  std::string tip = MarkReason(record, Records, impact, Thresholds, DecimalSeparator);
  // One that stops every save says so already, and so does the mark of a failure the figures
  // found; the others fail only with these settings.
  if (column == ColRewrite && impact == nullptr && record.Report.Correctable && !record.Report.ChannelTimeFails &&
      SaveFailure(row)) {
    if (!tip.empty()) tip += '\n';
    tip += "A save with the Output settings as they stand fails on it: " + *SaveFailure(row) + ".";
  }
  return tip;
}

double RecordsTable::SortKey(std::size_t row, int column) const {
  const RecordReport& r = Records.Records[row].Report;
  switch (column) {
    case ColRecord: return static_cast<double>(r.Number);
    case ColOffset: return static_cast<double>(r.Offset);
    case ColType: return r.Roi ? 256 : r.MeasType;
    case ColPoints: return r.PointCount;
    case ColDTenabled: return r.DTenabled;
    case ColDeadTime: return r.DeadTime;
    case ColAgrees: return AgreementRank(r.Agreement);
    // Those a save passes, those it fails on with these settings, those that stop every save.
    case ColRewrite: return !r.Correctable ? 3 : r.ChannelTimeFails ? 2 : RowSaveFailure(row) ? 1 : 0;
    case ColPosition: return r.Position;
    case ColRun: return r.Run;
    case ColSet: return r.Set;
    case ColGrain: return r.Grain;
    case ColLightSource: return r.LightSource;
    case ColLightPower: return r.LightPower;
    default: break;
  }
  const RecordImpact* impact = Impact(row);
  if (impact == nullptr) return kAbsent;
  switch (column) {
    case ColChannelTime: return KeyOf(impact->ChannelTimeSeconds);
    case ColPeakRate: return KeyOf(impact->PeakRateCps);
    case ColDeadFractionStored: return KeyOf(impact->DeadFractionStored);
    case ColDeadFractionNew: return KeyOf(impact->DeadFractionNew);
    case ColLargestChange: return KeyOf(impact->LargestChangePercent);
    case ColSummedChange: return KeyOf(impact->TotalChangePercent);
    default: return 0;
  }
}

bool RecordsTable::SortsBefore(std::size_t left, std::size_t right, int column) const {
  if (column == ColSample) return Records.Records.at(left).Report.Sample < Records.Records.at(right).Report.Sample;
  const double l = SortKey(left, column);
  const double r = SortKey(right, column);
  // A NaN compared as it is would make the order inconsistent, which a sort may not meet.
  if (std::isnan(l) || std::isnan(r)) return !std::isnan(l) && std::isnan(r);
  return l < r;
}

std::vector<std::size_t> RecordsTable::ShownRows(int column, bool descending, bool onlyMarked) const {
  std::vector<std::size_t> rows;
  rows.reserve(Size());
  for (std::size_t row = 0; row < Size(); ++row) {
    if (!onlyMarked || Marked(row)) rows.push_back(row);
  }
  if (!ValidColumn(column)) return rows;
  std::stable_sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) {
    return descending ? SortsBefore(b, a, column) : SortsBefore(a, b, column);
  });
  return rows;
}

std::string RecordsTable::TabSeparated(const std::vector<std::size_t>& rows) const {
  std::string text;
  for (int c = 0; c < RecordsColumnCount; ++c) {
    if (c > 0) text += '\t';
    text += kColumnTitles[c];
  }
  text += '\n';
  for (const std::size_t row : rows) {
    for (int c = 0; c < RecordsColumnCount; ++c) {
      if (c > 0) text += '\t';
      text += Text(row, c);
    }
    text += '\n';
  }
  return text;
}

std::string RecordsTable::WidestText(int column) const {
  std::string widest = RecordsColumnTitle(column);
  std::size_t width = CharacterCount(widest);
  for (std::size_t row = 0; row < Size(); ++row) {
    std::string text;
    if (column == ColRewrite) {
      // Trying a save of every row only to measure the column would cost more than listing.
      const bool known = Impact(row) != nullptr || SaveFailures[row].has_value();
      text = RewriteText(Records.Records[row], known ? RowSaveFailure(row) : std::nullopt);
    } else {
      text = Text(row, column);
    }
    if (const std::size_t n = CharacterCount(text); n > width) {
      width = n;
      widest = std::move(text);
    }
  }
  return widest;
}

}  // namespace binx::app
