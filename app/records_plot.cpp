#include "records_plot.h"

#include "dead_time_text.h"
#include "error_text.h"
#include "failure.h"
#include "path_text.h"
#include "records_view_content.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace binx::app {

namespace {

// Why a row has no counts to plot: ROI records hold region definitions, and the counts of a
// type that is not corrected say nothing of the correction. Empty for one that has.
std::string WithoutCounts(const RecordReport& record) {
  const std::string number = std::to_string(record.Number);
  if (record.Roi) return "Record " + number + " is ROI: region definitions, no counts.";
  if (record.Correctable) return {};
  const std::string name = MeasTypeName(record.MeasType);
  return "Record " + number + " is " + (name == "-" ? "of type " + std::to_string(record.MeasType) : name) +
         ": its counts are not corrected.";
}

std::string Joined(const std::string& first, const std::string& second) {
  if (first.empty()) return second;
  if (second.empty()) return first;
  return first + "\n" + second;
}

// The record's counts as the plot shows them, and the note that says what is missing.
std::pair<RecordCounts, std::string> PlottedCounts(const OpenedFile& file, const RecordReport& record,
                                                   const PlotSettings& settings) {
  const std::optional<Extended>& requested = settings.RequestedDeadTimeNs;
  // Without a dead time to save with, the stored counts alone.
  RecordCounts counts =
      ReadRecordCounts(file, record, requested ? settings.ApplyCorrection : false, requested.value_or(0.0L));
  // A record whose channel time fails stops every save, whatever the dead time text.
  if (counts.RewriteError && (requested || counts.Time.Fault != FpFault::None)) {
    return {std::move(counts), "Record " + std::to_string(record.Number) +
                                   " cannot be rewritten: " + WithFullStop(counts.RewriteError->what())};
  }
  if (!requested) {
    counts.Saved.clear();
    return {std::move(counts), "No counts as saved: " + settings.DeadTimeTextError};
  }
  return {std::move(counts), {}};
}

RecordPlace PlaceOf(const RecordReport& record) { return {record.Position, record.Run, record.Set}; }

std::string NanosecondsText(Extended ns, std::string_view separator) {
  std::string number = FormatFixed(static_cast<double>(ns), 6, separator);
  if (number.find(separator) != std::string::npos) {
    while (!number.empty() && number.back() == '0') number.pop_back();
    if (number.ends_with(separator)) number.erase(number.size() - separator.size());
  }
  return number + " ns";
}

// The record as a save without a correction and as one with the dead time compared would
// write it, beside what the Output settings save; a rewrite that fails says why in the note.
std::vector<ExtraCurve> ComparedCurves(const OpenedFile& file, const RecordReport& record,
                                       const PlotSettings& settings, std::string& notes) {
  std::vector<ExtraCurve> extra;
  if (!settings.CompareDeadTimeNs || !settings.ApplyCorrection || !settings.RequestedDeadTimeNs) return extra;
  const struct {
    std::string name;
    bool correct;
    Extended ns;
    std::uint32_t colour;
  } curves[] = {
      {"as uncorrected", false, 0.0L, OverlayColour(2)},
      {"as corrected with " + NanosecondsText(*settings.CompareDeadTimeNs, settings.DecimalSeparator), true,
       *settings.CompareDeadTimeNs, OverlayColour(4)},
  };
  for (const auto& curve : curves) {
    RecordCounts counts = ReadRecordCounts(file, record, curve.correct, curve.ns);
    if (counts.RewriteError) {
      notes = Joined(notes, "No counts " + curve.name + ": " + WithFullStop(counts.RewriteError->what()));
      continue;
    }
    extra.push_back({curve.name, std::move(counts.Saved), {curve.colour, 2.0}, {}});
  }
  return extra;
}

}  // namespace

RecordsPlot PlotOfRows(const OpenedFile* file, const RecordListing& listing, const std::vector<std::size_t>& rows,
                       const PlotSettings& settings) {
  RecordsPlot plot;
  if (file == nullptr) {
    plot.Note = "No file is open.";
    return plot;
  }
  if (rows.empty() || rows.front() >= listing.Records.size()) {
    plot.Note = "Select a record to plot its counts.";
    return plot;
  }
  const RecordReport& current = listing.Records[rows.front()].Report;
  if (std::string why = WithoutCounts(current); !why.empty()) {
    plot.Note = std::move(why);
    return plot;
  }
  const std::optional<Extended>& requested = settings.RequestedDeadTimeNs;
  const bool correcting = requested && settings.ApplyCorrection;
  const std::optional<double> outputDeadTime =
      correcting ? std::optional<double>(static_cast<double>(*requested) * 1e-9) : std::nullopt;
  std::vector<OverlayInput> inputs;
  std::string notes;
  try {
    auto [counts, note] = PlottedCounts(*file, current, settings);
    notes = std::move(note);
    std::vector<ExtraCurve> extra = ComparedCurves(*file, current, settings, notes);
    inputs.push_back({current.Number, std::move(counts), PlaceOf(current), std::move(extra)});
  } catch (const std::exception&) {
    plot.Note = WithFullStop(CurrentFailure().Message);
    return plot;
  }
  const XQuantity quantity = AbscissaOf(inputs.front().Counts).Quantity;
  std::size_t plotted = 1;
  std::size_t looked = 1;
  std::size_t notLooked = 0;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    if (rows[i] >= listing.Records.size()) continue;
    // A selection of every one of 33,120 records would otherwise read them all for a plot
    // that cannot tell them apart.
    if (looked == kMostLookedAt) {
      ++notLooked;
      continue;
    }
    ++looked;
    const RecordReport& other = listing.Records[rows[i]].Report;
    if (!WithoutCounts(other).empty()) {
      notes = Joined(notes, "Record " + std::to_string(other.Number) + " has no corrected counts to overlay.");
      continue;
    }
    try {
      RecordCounts head = ReadRecordHeaderAndTime(*file, other);
      if (AbscissaOf(head).Quantity != quantity || plotted == kMostOverlaid) {
        // The overlay drops it and names it; its header says enough for that.
        inputs.push_back({other.Number, std::move(head), PlaceOf(other), {}});
        continue;
      }
      auto [counts, note] = PlottedCounts(*file, other, settings);
      inputs.push_back({other.Number, std::move(counts), PlaceOf(other), {}});
      ++plotted;
      // The dead time's problem is the same for every record: said once.
      if (!note.empty() && note.rfind("No counts as saved", 0) != 0) notes = Joined(notes, note);
    } catch (const std::exception&) {
      notes = Joined(notes, "Record " + std::to_string(other.Number) + " cannot be read: " +
                                WithFullStop(CurrentFailure().Message));
    }
  }
  plot.Content = MakeOverlayContentOf(std::move(inputs), outputDeadTime, settings.DecimalSeparator,
                                      SavedLegend(settings.ApplyCorrection, requested, settings.DecimalSeparator));
  notes = Joined(notes, plot.Content->Note);
  if (notLooked > 0) {
    notes = Joined(notes, std::to_string(notLooked) + " further selected record" + (notLooked == 1 ? " is" : "s are") +
                              " not overlaid.");
  }
  plot.Note = std::move(notes);
  plot.Export = ExportSource{Utf8Text(file->Path), current.Number, settings.ApplyCorrection,
                             requested ? std::optional<double>(static_cast<double>(*requested)) : std::nullopt};
  return plot;
}

}  // namespace binx::app
