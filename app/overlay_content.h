#pragma once

#include "count_plot_content.h"
#include "record_counts.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace binx::app {

// How a curve is drawn: its colour as 0xRRGGBB and its line's width in device-independent
// pixels.
struct CurveStyle {
  std::uint32_t Colour = 0;
  double Width = 1.0;

  friend bool operator==(const CurveStyle&, const CurveStyle&) = default;
};

// At most this many records are plotted together: more colours than this are not told apart.
inline constexpr std::size_t kMostOverlaid = 8;

// The colour of the index-th overlaid record (index modulo kMostOverlaid), chosen to be told
// apart also by the commonest kinds of colour blindness and to stand on white.
[[nodiscard]] std::uint32_t OverlayColour(std::size_t index);

// Where a record was measured, as the records view lists it.
struct RecordPlace {
  std::int32_t Position = 0;
  std::int32_t Run = 0;
  std::int32_t Set = 0;

  friend bool operator==(const RecordPlace&, const RecordPlace&) = default;
};

// A curve colour that stands for the colour of the record the curve belongs to.
inline constexpr std::uint32_t kRecordColour = 0xff000000;

// A further curve of a record beside its stored and saved ones, such as its counts as
// uncorrected or as corrected with a second dead time, of the stored counts' length. A
// Colour of kRecordColour takes the record's own colour.
struct ExtraCurve {
  std::string Name;  // "as uncorrected", "as corrected with 30 ns"
  std::vector<std::int32_t> Counts;
  CurveStyle Style;
  // Counts / the stored counts per channel (ChangeRatios), filled by MakeOverlayContent.
  std::vector<double> Change;
};

struct OverlaidRecord {
  std::int64_t Number = 0;
  std::optional<RecordPlace> Place;  // none when not known
  std::vector<ExtraCurve> Extra;
  RecordCounts Counts;
  PlotContent Content;
  // The stored curve is drawn thin over the wide saved one, so that both stay in sight where
  // they agree: the saved one as a border along the stored one. (A dashed line would do as
  // well, but stroking the dashes of a curve of 10^6 counts takes seconds.) Alone, a record's
  // two curves have two colours; overlaid, each record has one.
  CurveStyle Stored;
  CurveStyle Saved;
  std::string StoredName;  // "as stored"; overlaid "record 12 as stored"
  std::string SavedName;   // savedLegend, overlaid with "record 12 " before it; empty without saved counts
  // "record 12 (position 3, run 2, set 1)", or "record 12" without a place: what names the
  // record in an overlay's legend.
  std::string Label;
};

// One record's plot or several plotted together: each record's curves, marks and change,
// and scales that hold them all.
struct OverlayContent {
  XQuantity Quantity = XQuantity::Seconds;
  AxisScale XScale;
  AxisScale CountScale;
  AxisScale ChangeScale;
  std::vector<OverlaidRecord> Records;  // the current record first
  // Why a selected record is not plotted ("Record 5 is plotted against time, not against
  // temperature: it is not overlaid.", "Only the first 8 selected records are overlaid."),
  // one sentence a line; empty when every one is.
  std::string Note;
  // savedLegend as given: the name of the wide curves in an overlay's legend.
  std::string SavedLegend;
  // The numbers of the selected records not plotted, in the order given.
  std::vector<std::int64_t> LeftOut;
};

// One selected record as the overlay takes it.
struct OverlayInput {
  std::int64_t Number = 0;
  RecordCounts Counts;
  std::optional<RecordPlace> Place;
  std::vector<ExtraCurve> Extra;
};

// records: the selected records, the current one first. Those plotted against another
// quantity than the current one are dropped first; of the rest the first kMostOverlaid are
// plotted, and the note names every record left out by number. savedLegend is SavedLegend's
// text; outputDeadTimeSeconds and separator as for MakePlotContent.
[[nodiscard]] OverlayContent MakeOverlayContentOf(std::vector<OverlayInput> records,
                                                  std::optional<double> outputDeadTimeSeconds,
                                                  std::string_view separator, std::string_view savedLegend);
// MakeOverlayContentOf records without a place or further curves.
[[nodiscard]] OverlayContent MakeOverlayContent(std::vector<std::pair<std::int64_t, RecordCounts>> records,
                                                std::optional<double> outputDeadTimeSeconds,
                                                std::string_view separator, std::string_view savedLegend);

// A mark's tooltip: MarkText, with "record 12, " before it when several records are plotted.
[[nodiscard]] std::string OverlayMarkText(const OverlayContent& content, std::size_t record, const ChannelMark& mark);

// The read-out at x: ReadoutText of each plotted record that has a channel there, overlaid
// with "record 12, " before it; one line each, joined by line feeds; empty where none has.
[[nodiscard]] std::string OverlayReadout(const OverlayContent& content, double x, std::string_view separator);

}  // namespace binx::app
