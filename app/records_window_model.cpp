#include "records_window_model.h"

#include "error_text.h"
#include "failure.h"
#include "path_text.h"
#include "records_view_content.h"

#include "dead_time_text.h"
#include "decimal_reading.h"

#include "core/binx_error.h"
#include "core/extended_float.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>

namespace binx::app {

RecordsWindowModel::RecordsWindowModel(std::string decimalSeparator, std::string groupSeparator)
    : DecimalSeparator(std::move(decimalSeparator)), GroupSeparator(std::move(groupSeparator)) {
  ShowFile(nullptr, 0, std::nullopt);
}

void RecordsWindowModel::Follow(const MainWindowModel& main) {
  SetOutput(main.Output());
  ShowFile(main.File(), main.OpenRevision(), main.LastSavedPath());
  Report = main.LastSaveReport() ? &*main.LastSaveReport() : nullptr;
}

void RecordsWindowModel::ShowFile(const OpenedFile* file, std::uint64_t openRevision,
                                  const std::optional<std::string>& savedPath) {
  // A save rewrites the file in place and keeps its open's revision: the records looked at stay
  // selected, as rows of the listing, which a save never reorders.
  const bool sameFile = file != nullptr && Shown != nullptr && openRevision == ShownOpen;
  std::vector<std::size_t> keep;
  std::optional<std::size_t> keepCurrent;
  if (sameFile) {
    keep = SelectedRows;
    keepCurrent = CurrentRow;
  }
  Shown = file;
  ShownOpen = openRevision;
  Report = nullptr;
  RecordListing listing;
  StopReason.clear();
  if (file != nullptr) {
    try {
      const ExtendedPrecisionScope precision;
      listing = ListRecords(*file);
      StopReason = StopText(listing);
    } catch (...) {
      StopReason = WithFullStop(CurrentFailure().Message);
    }
  }
  Records.SetListing(std::move(listing), file, DecimalSeparator);
  Records.SetOutputSettings(Settings.ApplyCorrection, Settings.RequestedDeadTimeNs);
  std::optional<RecordsShown> shown;
  if (file != nullptr) shown = RecordsShown{Utf8Text(file->Path), savedPath};
  Records.SetMarkThresholds(Limits);
  TitleText = RecordsTitle(shown);
  ShownText = RecordsShownLine(shown);
  SelectedRows.clear();
  CurrentRow.reset();
  RestartImpact();
  Reorder();
  Select(keep, keepCurrent);
}

void RecordsWindowModel::ShowCounts() {
  CountText = Shown == nullptr ? std::string()
                               : RecordsCountLine(Records.Listing(), Records.Impacts(), Limits, GroupSeparator,
                                                  DecimalSeparator);
}

void RecordsWindowModel::RestartImpact() {
  // The figures of another file or setting say nothing of these: dropped, and worked out anew.
  Whole.reset();
  Partial = FileImpact{};
  NextRecord = 0;
  Pending = Shown != nullptr && !Records.Listing().Records.empty();
  ShowCounts();
}

bool RecordsWindowModel::WorkOnImpact(std::chrono::nanoseconds budget) {
  if (!Pending) return false;
  const auto start = std::chrono::steady_clock::now();
  const ImpactSettings settings{Settings.ApplyCorrection, Settings.RequestedDeadTimeNs};
  const std::vector<ListedRecord>& all = Records.Listing().Records;
  // Steps of a few records, each worked out by the file's own walk over them and summed as it
  // sums them, until the budget is spent.
  constexpr std::size_t kStep = 64;
  do {
    RecordListing step;
    const std::size_t end = std::min(all.size(), NextRecord + kStep);
    step.Records.assign(all.begin() + static_cast<std::ptrdiff_t>(NextRecord), all.begin() + static_cast<std::ptrdiff_t>(end));
    step.ReferenceNumber = Records.Listing().ReferenceNumber;
    FileImpact part = [&] {
      const ExtendedPrecisionScope precision;
      return ImpactOfFile(*Shown, step, settings);
    }();
    Partial.CorrectableRecords += part.CorrectableRecords;
    Partial.RecordsChanged += part.RecordsChanged;
    Partial.RecordsFailing += part.RecordsFailing;
    if (part.LargestChangeIndex) {
      const double candidate = std::abs(*part.Records[*part.LargestChangeIndex].LargestChangePercent);
      if (!Partial.LargestChangeIndex ||
          candidate > std::abs(*Partial.Records[*Partial.LargestChangeIndex].LargestChangePercent)) {
        Partial.LargestChangeIndex = NextRecord + *part.LargestChangeIndex;
      }
    }
    std::move(part.Records.begin(), part.Records.end(), std::back_inserter(Partial.Records));
    NextRecord = end;
  } while (NextRecord < all.size() && std::chrono::steady_clock::now() - start < budget);
  if (NextRecord < all.size()) return false;
  Pending = false;
  Whole = std::move(Partial);
  Partial = FileImpact{};
  Records.SetImpacts(Whole->Records);
  ShowCounts();
  Reorder();
  return true;
}

std::string RecordsWindowModel::ImpactLineText() const {
  if (Shown == nullptr || Records.Listing().Records.empty()) return {};
  if (Whole) {
    const ExtendedPrecisionScope precision;
    return ImpactLine(*Whole, ImpactSettings{Settings.ApplyCorrection, Settings.RequestedDeadTimeNs}, DecimalSeparator) +
           ".";
  }
  return "Working out what a save would change: " +
         GroupedNumber(static_cast<std::int64_t>(NextRecord), GroupSeparator) + " of " +
         GroupedNumber(static_cast<std::int64_t>(Records.Listing().Records.size()), GroupSeparator) + " records\xE2\x80\xA6";
}

void RecordsWindowModel::SetOutput(const OutputSettings& settings) {
  if (settings == Settings) return;
  Settings = settings;
  Records.SetOutputSettings(Settings.ApplyCorrection, Settings.RequestedDeadTimeNs);
  RestartImpact();
  // The rewrite column says what a save with these settings would do; the marks by the old
  // figures are gone with them.
  Reorder();
}

std::string RecordsWindowModel::EmptyLine() const {
  return Shown == nullptr ? std::string()
                          : EmptyTableText(Records.Listing(), Records.Impacts(), Limits, OnlyMarkedRows, DecimalSeparator);
}

std::string RecordsWindowModel::SavedLegendText() const {
  return SavedLegend(Settings.ApplyCorrection, Settings.RequestedDeadTimeNs, DecimalSeparator);
}

void RecordsWindowModel::SortBy(int column) { SetSort(column, column == Column && !Down); }

void RecordsWindowModel::SetSort(int column, bool descending) {
  if (column < 0 || column >= RecordsColumnCount) return;
  if (column == Column && descending == Down) return;
  Column = column;
  Down = descending;
  Reorder();
}

void RecordsWindowModel::SetOnlyMarked(bool only) {
  if (only == OnlyMarkedRows) return;
  OnlyMarkedRows = only;
  Reorder();
}

void RecordsWindowModel::Reorder() {
  Order = Records.ShownRows(Column, Down, OnlyMarkedRows);
  Positions.assign(Records.Size(), Order.size());
  for (std::size_t at = 0; at < Order.size(); ++at) Positions[Order[at]] = at;
  // The selection follows the rows it holds, in their new order; a hidden row leaves it.
  Select(std::vector<std::size_t>(SelectedRows), CurrentRow);
  ++RowsChanges;
}

std::optional<std::size_t> RecordsWindowModel::PositionOf(std::size_t row) const {
  if (row >= Positions.size() || Positions[row] == Order.size()) return std::nullopt;
  return Positions[row];
}

void RecordsWindowModel::Select(const std::vector<std::size_t>& rows, std::optional<std::size_t> current) {
  std::vector<std::size_t> places;
  places.reserve(rows.size());
  for (const std::size_t row : rows) {
    if (const std::optional<std::size_t> at = PositionOf(row)) places.push_back(*at);
  }
  std::sort(places.begin(), places.end());
  places.erase(std::unique(places.begin(), places.end()), places.end());
  SelectedRows.clear();
  SelectedRows.reserve(places.size());
  for (const std::size_t at : places) SelectedRows.push_back(Order[at]);
  CurrentRow = current && PositionOf(*current) ? current : std::nullopt;
}

std::vector<std::size_t> RecordsWindowModel::PlotRows() const {
  std::vector<std::size_t> rows;
  if (CurrentRow && std::binary_search(SelectedRows.begin(), SelectedRows.end(), *CurrentRow,
                                       [this](std::size_t a, std::size_t b) { return Positions[a] < Positions[b]; })) {
    rows.push_back(*CurrentRow);
  }
  for (const std::size_t row : SelectedRows) {
    if (rows.empty() || row != rows.front()) rows.push_back(row);
  }
  return rows;
}

RecordsPlot RecordsWindowModel::Plot() const {
  const ExtendedPrecisionScope precision;
  return PlotOfRows(Shown, Records.Listing(), PlotRows(),
                    PlotSettings{Settings.ApplyCorrection, Settings.RequestedDeadTimeNs, Settings.DeadTimeTextError,
                                 DecimalSeparator, Compared});
}

std::string RecordsWindowModel::SetCompareText(std::string_view text) {
  Compared.reset();
  if (text.find_first_not_of(" \t") == std::string_view::npos) return {};
  try {
    const ExtendedPrecisionScope precision;
    Compared = ParseDeadTimeNs(text, DecimalSeparator);
  } catch (const BinxError& error) {
    return WithFullStop(error.what());
  }
  return {};
}

std::string RecordsWindowModel::SelectedText() const {
  if (SelectedRows.empty()) return {};
  const ExtendedPrecisionScope precision;
  return Records.TabSeparated(SelectedRows);
}

std::vector<std::size_t> RecordsWindowModel::SelectedWithCounts() const {
  std::vector<std::size_t> rows;
  for (const std::size_t row : SelectedRows) {
    const RecordReport& report = Records.Listing().Records[row].Report;
    if (report.Correctable && !report.Roi) rows.push_back(row);
  }
  return rows;
}

ExportSource RecordsWindowModel::SourceOfExport() const {
  const std::optional<Extended>& requested = Settings.RequestedDeadTimeNs;
  return ExportSource{Shown != nullptr ? Utf8Text(Shown->Path) : std::string(), 0, Settings.ApplyCorrection,
                      requested ? std::optional<double>(static_cast<double>(*requested)) : std::nullopt};
}

std::optional<std::string> RecordsWindowModel::SelectedChannelsCsv(const CsvLayout& layout) const {
  if (Shown == nullptr) return std::nullopt;
  const std::vector<std::size_t> rows = SelectedWithCounts();
  if (rows.empty()) return std::nullopt;
  const ExtendedPrecisionScope precision;
  std::vector<RecordChannels> records;
  records.reserve(rows.size());
  for (const std::size_t row : rows) {
    const RecordReport& report = Records.Listing().Records[row].Report;
    // Without a dead time to save with, the stored counts alone, as the plot shows them.
    const std::optional<Extended>& requested = Settings.RequestedDeadTimeNs;
    RecordCounts counts =
        ReadRecordCounts(*Shown, report, requested ? Settings.ApplyCorrection : false, requested.value_or(0.0L));
    if (!requested) counts.Saved.clear();
    records.push_back(RecordChannels{report.Number, std::move(counts)});
  }
  return ChannelsCsv(SourceOfExport(), records, layout);
}

std::string RecordsWindowModel::SelectedChannelsFileName() const {
  return ChannelsFileName(SourceOfExport(), SelectedWithCounts().size(), "csv");
}

std::optional<std::string> RecordsWindowModel::SaveReportText(std::string_view lineEnd) const {
  if (Report == nullptr) return std::nullopt;
  const ExtendedPrecisionScope precision;
  const std::string text = RewriteReportText(*Report, DecimalSeparator);
  std::string ended;
  ended.reserve(text.size());
  for (const char c : text) {
    if (c == '\n') {
      ended += lineEnd;
    } else {
      ended += c;
    }
  }
  return ended;
}

std::string RecordsWindowModel::SaveReportPath() const {
  if (Report == nullptr) return {};
  std::filesystem::path path = PathFromUtf8(Report->Output.Name);
  path.replace_filename(path.stem().native() + PathFromUtf8("_report.txt").native());
  return Utf8Text(path);
}

std::string RecordsWindowModel::CurrentReason() const {
  if (!CurrentRow || !Records.Marked(*CurrentRow)) return {};
  std::string reason = Records.ToolTip(*CurrentRow, ColRecord);
  std::replace(reason.begin(), reason.end(), '\n', ' ');
  return "Record " + std::to_string(Records.Listing().Records[*CurrentRow].Report.Number) + ": " + reason;
}

void RecordsWindowModel::SetThresholds(const MarkThresholds& thresholds) {
  if (thresholds.Load == Limits.Load && thresholds.ChangePercent == Limits.ChangePercent) return;
  Limits = thresholds;
  Records.SetMarkThresholds(Limits);
  ShowCounts();
  Reorder();
}

namespace {

// A threshold as typed: digits with an optional separator and fraction, blanks around them.
std::optional<double> ThresholdOf(std::string_view text, std::string_view separator) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  std::string plain;
  bool digits = false;
  bool point = false;
  for (std::size_t i = 0; i < text.size();) {
    if (!separator.empty() && text.substr(i, separator.size()) == separator && !point) {
      plain += '.';
      point = true;
      i += separator.size();
    } else if (text[i] >= '0' && text[i] <= '9') {
      plain += text[i];
      digits = true;
      ++i;
    } else {
      return std::nullopt;
    }
  }
  if (!digits) return std::nullopt;
  if (plain.front() == '.') plain.insert(plain.begin(), '0');
  if (plain.back() == '.') plain += '0';
  const std::optional<Extended> value = ReadDecimal(plain);
  if (!value || !std::isfinite(static_cast<double>(*value))) return std::nullopt;
  return static_cast<double>(*value);
}

// Appended piece by piece: g++ 12 at -O3 takes "'" + std::string(text) for an overlapping copy.
std::string RefusedThreshold(std::string_view text, std::string_view what) {
  std::string message = "'";
  message.append(text).append("' is not ").append(what).append(" from 0 up.");
  return message;
}

}  // namespace

std::string RecordsWindowModel::SetLoadThresholdText(std::string_view text) {
  const std::optional<double> value = ThresholdOf(text, DecimalSeparator);
  if (!value) return RefusedThreshold(text, "a load");
  SetThresholds({*value, Limits.ChangePercent});
  return {};
}

std::string RecordsWindowModel::SetChangeThresholdText(std::string_view text) {
  const std::optional<double> value = ThresholdOf(text, DecimalSeparator);
  if (!value) return RefusedThreshold(text, "a change in per cent");
  SetThresholds({Limits.Load, *value});
  return {};
}

std::string RecordsWindowModel::ThresholdText(double value) const { return ShortestText(value, DecimalSeparator); }

}  // namespace binx::app
