#pragma once

#include "record_counts.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace binx::app {

// An axis on round numbers: from Low to High in steps of Step, each a multiple of Step.
struct AxisScale {
  double Low = 0.0;
  double High = 1.0;
  double Step = 0.5;

  friend bool operator==(const AxisScale&, const AxisScale&) = default;
};

// The smallest axis on round numbers (1, 2 or 5 times a power of ten apart, at most maxSteps
// steps) that holds low .. high. A range of no width, or one that is not finite, is widened to
// one that is, so that a flat curve still has a scale.
[[nodiscard]] AxisScale NiceScale(double low, double high, int maxSteps = 8);

enum class XQuantity { Seconds, Celsius };

// What a channel is plotted against: channel i at Origin + (i + 0.5) × Step, the centre of the
// channel. Ramp types (TL and type 5) sweep the temperature from RangeStart to RangeEnd, so
// their channels are placed in °C; the other correctable types in seconds of channel time.
struct ChannelAbscissa {
  XQuantity Quantity = XQuantity::Seconds;
  double Origin = 0.0;
  double Step = 0.0;

  [[nodiscard]] double At(std::size_t channel) const {
    return Origin + (static_cast<double>(channel) + 0.5) * Step;
  }
};

[[nodiscard]] ChannelAbscissa AbscissaOf(const RecordCounts& counts);
// "temperature (°C) at the centre of each channel" or "time (s) at the centre of each channel".
[[nodiscard]] const char* AxisTitle(XQuantity quantity);
// "temperature (°C)" or "time (s)", for a column of numbers.
[[nodiscard]] const char* ColumnTitle(XQuantity quantity);

// A correction's load on a channel: the uncorrected count rate times the output dead time. The
// corrected count is the uncorrected one / (1 - load), which grows without bound as the load
// nears 1 and has no meaning from 1 on. From NearLoad on, the correction at least doubles the
// count, and an error in the dead time moves the corrected count by a larger share than its
// own: such channels are marked as near the limit.
inline constexpr double NearLoad = 0.5;

enum class ChannelRisk { Near, Fails };

struct ChannelMark {
  std::size_t Channel = 0;  // from 0
  std::int32_t Stored = 0;
  double Load = 0.0;
  ChannelRisk Risk = ChannelRisk::Near;
  std::string Reason;
};

// The channels of counts whose correction with outputDeadTimeSeconds fails or comes near it,
// in channel order; none when no correction is applied. A count whose
// correction is beyond a 32-bit count, that turns negative, or a load of 1 or more, fails.
// separator is the decimal point of the reasons' numbers.
[[nodiscard]] std::vector<ChannelMark> MarkChannels(const RecordCounts& counts,
                                                    std::optional<double> outputDeadTimeSeconds,
                                                    std::string_view separator);

// The marks a plot of columns pixel columns draws: in each run of channels that falls in one
// column, the mark of each risk with the highest load. A bright record can mark every one of
// 10^6 channels, far more than a plot can draw or a chart library can take in time.
[[nodiscard]] std::vector<const ChannelMark*> MarksToDraw(const std::vector<ChannelMark>& marks, std::size_t channels,
                                                          int columns);

// The change per channel: saved / stored for each channel whose stored count is not 0, and no
// value (NaN) where it is, or where there are no saved counts of the same length.
[[nodiscard]] std::vector<double> ChangeRatios(const std::vector<std::int32_t>& stored,
                                               const std::vector<std::int32_t>& saved);

// Everything the plot of one record shows, computed once for every toolkit that draws it.
struct PlotContent {
  ChannelAbscissa Abscissa;
  AxisScale XScale;
  AxisScale CountScale;
  std::vector<double> Change;  // ChangeRatios of the counts
  AxisScale ChangeScale;       // holds every ratio, 1 included
  std::vector<ChannelMark> Marks;
};

// What bounds the curves of one record or several: x at the channels' outer edges (none
// without channels or a step), the counts with 0, the change with 1.
struct PlotExtents {
  bool HasX = false;
  double XLow = 0.0;
  double XHigh = 0.0;
  double CountLow = 0.0;
  double CountHigh = 0.0;
  double RatioLow = 1.0;
  double RatioHigh = 1.0;

  void Add(const PlotExtents& other);
};

[[nodiscard]] PlotExtents ExtentsOf(const RecordCounts& counts, const ChannelAbscissa& abscissa,
                                    const std::vector<double>& change);

// The scales of a plot of extents: round numbers, and a change view at least 0.999 .. 1.001
// wide, so that a change of 0.1 % still shows.
struct PlotScales {
  AxisScale X;
  AxisScale Count;
  AxisScale Change;
};
[[nodiscard]] PlotScales ScalesOf(const PlotExtents& extents);

// outputDeadTimeSeconds: the dead time a save applies, none when it applies no correction.
[[nodiscard]] PlotContent MakePlotContent(const RecordCounts& counts, std::optional<double> outputDeadTimeSeconds,
                                          std::string_view separator);

// "Largest change: 0.123 %" (LargestChangePercent, three decimals with separator), "Largest
// change: none (no count is other than 0)"; empty without saved counts.
[[nodiscard]] std::string LargestChangeText(const RecordCounts& counts, std::string_view separator);

// "channel 12: 1,234,567 counts; count rate × dead time 0.62 (the correction at least doubles
// the count)" for the tooltip of a mark, channel numbered from 1.
[[nodiscard]] std::string MarkText(const ChannelMark& mark);

// The channel whose span holds x (the edges of channel i are At(i) ∓ Step / 2), none outside
// the channels 0 .. channels - 1 or for a step of 0.
[[nodiscard]] std::optional<std::size_t> ChannelAt(const ChannelAbscissa& abscissa, double x, std::size_t channels);

// "channel 12 at 23.5 °C: stored 1000, saved 1005" (time in s for the other types), the
// channel numbered from 1, the x value to four significant digits; "saved -" without saved
// counts of the same length.
[[nodiscard]] std::string ReadoutText(const ChannelAbscissa& abscissa, const RecordCounts& counts, std::size_t channel,
                                      std::string_view separator);

}  // namespace binx::app
