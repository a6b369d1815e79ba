#include "overlay_content.h"

namespace binx::app {

namespace {

// Blue, vermilion, bluish green, reddish purple, orange, sky blue, black and wine: told apart
// with red-green colour blindness, each dark enough to stand on white.
constexpr std::uint32_t kPalette[kMostOverlaid] = {0x0072B2, 0xD55E00, 0x009E73, 0xCC79A7,
                                                   0xE69F00, 0x56B4E9, 0x000000, 0x882255};

std::string RecordPrefix(std::int64_t number) { return "record " + std::to_string(number) + " "; }

const char* QuantityWords(XQuantity quantity) {
  return quantity == XQuantity::Celsius ? "temperature" : "time";
}

}  // namespace

std::uint32_t OverlayColour(std::size_t index) { return kPalette[index % kMostOverlaid]; }

OverlayContent MakeOverlayContent(std::vector<std::pair<std::int64_t, RecordCounts>> records,
                                  std::optional<double> outputDeadTimeSeconds, std::string_view separator,
                                  std::string_view savedLegend) {
  OverlayContent content;
  PlotExtents extents;
  std::size_t leftOutForRoom = 0;
  for (auto& [number, counts] : records) {
    const ChannelAbscissa abscissa = AbscissaOf(counts);
    if (!content.Records.empty() && abscissa.Quantity != content.Quantity) {
      content.Note += "Record " + std::to_string(number) + " is plotted against " + QuantityWords(abscissa.Quantity) +
                      ", not against " + QuantityWords(content.Quantity) + ": it is not overlaid.\n";
      continue;
    }
    if (content.Records.size() == kMostOverlaid) {
      ++leftOutForRoom;
      continue;
    }
    if (content.Records.empty()) content.Quantity = abscissa.Quantity;
    OverlaidRecord plotted;
    plotted.Number = number;
    plotted.Content = MakePlotContent(counts, outputDeadTimeSeconds, separator);
    extents.Add(ExtentsOf(counts, plotted.Content.Abscissa, plotted.Content.Change));
    const bool hasSaved = !counts.Saved.empty();
    plotted.Counts = std::move(counts);
    plotted.StoredName = "as stored";
    plotted.SavedName = hasSaved ? std::string(savedLegend) : std::string();
    content.Records.push_back(std::move(plotted));
  }
  const bool several = content.Records.size() > 1;
  for (std::size_t i = 0; i < content.Records.size(); ++i) {
    OverlaidRecord& plotted = content.Records[i];
    // Alone, a record's two curves take the first two colours; overlaid, a record takes one.
    plotted.Saved = {several ? OverlayColour(i) : OverlayColour(1), false};
    plotted.Stored = {OverlayColour(several ? i : 0), true};
    if (several) {
      plotted.StoredName = RecordPrefix(plotted.Number) + plotted.StoredName;
      if (!plotted.SavedName.empty()) plotted.SavedName = RecordPrefix(plotted.Number) + plotted.SavedName;
    }
  }
  if (leftOutForRoom > 0) {
    content.Note += "Only the first " + std::to_string(kMostOverlaid) + " selected records are overlaid.\n";
  }
  if (!content.Note.empty()) content.Note.pop_back();
  const PlotScales scales = ScalesOf(extents);
  content.XScale = scales.X;
  content.CountScale = scales.Count;
  content.ChangeScale = scales.Change;
  return content;
}

std::string OverlayMarkText(const OverlayContent& content, std::size_t record, const ChannelMark& mark) {
  const std::string text = MarkText(mark);
  if (content.Records.size() < 2) return text;
  return "record " + std::to_string(content.Records.at(record).Number) + ", " + text;
}

std::string OverlayReadout(const OverlayContent& content, double x, std::string_view separator) {
  std::string text;
  for (const OverlaidRecord& plotted : content.Records) {
    const std::optional<std::size_t> channel =
        ChannelAt(plotted.Content.Abscissa, x, plotted.Counts.Stored.size());
    if (!channel) continue;
    if (!text.empty()) text += '\n';
    if (content.Records.size() > 1) text += "record " + std::to_string(plotted.Number) + ", ";
    text += ReadoutText(plotted.Content.Abscissa, plotted.Counts, *channel, separator);
  }
  return text;
}

}  // namespace binx::app
