#pragma once

#include "opened_file.h"
#include "overlay_content.h"
#include "plot_export.h"
#include "record_counts.h"

#include "core/extended_float.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace binx::app {

// Of a selection this large, the rows past these are not read for the overlay at all.
inline constexpr std::size_t kMostLookedAt = 64;

// The Output settings as the records view reads them.
struct PlotSettings {
  bool ApplyCorrection = false;
  // None when the Output dead time's text does not read as one; DeadTimeTextError says why
  // (a sentence).
  std::optional<Extended> RequestedDeadTimeNs = 0.0L;
  std::string DeadTimeTextError;
  std::string DecimalSeparator = ".";
  // A second dead time to set beside the Output one; none for no comparison.
  std::optional<Extended> CompareDeadTimeNs;
};

// What the records view's plot shows for the selected rows: nothing with a sentence why, or
// the records' counts, with a note beside them (empty for none) and what an export names.
struct RecordsPlot {
  std::optional<OverlayContent> Content;
  std::string Note;
  std::optional<ExportSource> Export;
};

// rows: the selected rows of listing (file order from 0), the current one first; file the
// listing's, nullptr when none is open. The current row decides what is plotted: "No file is
// open.", "Select a record to plot its counts.", "Record 3 is ROI: region definitions, no
// counts.", "Record 3 is XRF: its counts are not corrected." say why nothing is; a record whose
// save fails keeps its stored counts, with "Record 3 cannot be rewritten: REASON."; without a
// dead time to save with, the stored counts alone, with "No counts as saved: REASON". The
// other selected rows with counts of the same quantity are plotted with it, each named by its
// number, position, run and set: those of another quantity are dropped before the first
// kMostOverlaid are taken, and the note names those left out; only the plotted records'
// counts are read, and of a large selection only the first kMostLookedAt rows are looked at.
// With a dead time to compare and a correction to save with, the current record has two more
// curves: "as uncorrected" and "as corrected with 30 ns", as a save with each would write them.
// Never throws: a failure to read the current record is the sentence why nothing is plotted.
[[nodiscard]] RecordsPlot PlotOfRows(const OpenedFile* file, const RecordListing& listing,
                                     const std::vector<std::size_t>& rows, const PlotSettings& settings);

}  // namespace binx::app
