#include "overlay_content.h"

namespace binx::app {

namespace {

// Blue, vermilion, bluish green, reddish purple, orange, sky blue, black and wine: told apart
// with red-green colour blindness, each dark enough to stand on white.
constexpr std::uint32_t kPalette[kMostOverlaid] = {0x0072B2, 0xD55E00, 0x009E73, 0xCC79A7,
                                                   0xE69F00, 0x56B4E9, 0x000000, 0x882255};

constexpr double kSavedWidth = 3.5;
constexpr double kStoredWidth = 1.25;

std::string RecordPrefix(std::int64_t number) { return "record " + std::to_string(number) + " "; }

const char* QuantityWords(XQuantity quantity) {
  return quantity == XQuantity::Celsius ? "temperature" : "time";
}

// "record 9", "records 9 and 10", "records 9, 10 and 11".
std::string NumbersText(const std::vector<std::int64_t>& numbers) {
  std::string text = numbers.size() == 1 ? "record " : "records ";
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) text += i + 1 == numbers.size() ? " and " : ", ";
    text += std::to_string(numbers[i]);
  }
  return text;
}

}  // namespace

std::uint32_t OverlayColour(std::size_t index) { return kPalette[index % kMostOverlaid]; }

OverlayContent MakeOverlayContentOf(std::vector<OverlayInput> records, std::optional<double> outputDeadTimeSeconds,
                                    std::string_view separator, std::string_view savedLegend) {
  OverlayContent content;
  content.SavedLegend = std::string(savedLegend);
  if (records.empty()) return content;
  content.Quantity = AbscissaOf(records.front().Counts).Quantity;
  PlotExtents extents;
  std::vector<std::int64_t> leftOutForRoom;
  // Those of another quantity go first, so that they take no place of one that can be shown.
  for (OverlayInput& input : records) {
    const ChannelAbscissa abscissa = AbscissaOf(input.Counts);
    if (abscissa.Quantity != content.Quantity) {
      content.Note += "Record " + std::to_string(input.Number) + " is plotted against " +
                      QuantityWords(abscissa.Quantity) + ", not against " + QuantityWords(content.Quantity) +
                      ": it is not overlaid.\n";
      content.LeftOut.push_back(input.Number);
      continue;
    }
    if (content.Records.size() == kMostOverlaid) {
      leftOutForRoom.push_back(input.Number);
      content.LeftOut.push_back(input.Number);
      continue;
    }
    OverlaidRecord plotted;
    plotted.Number = input.Number;
    plotted.Place = input.Place;
    plotted.Content = MakePlotContent(input.Counts, outputDeadTimeSeconds, separator);
    extents.Add(ExtentsOf(input.Counts, plotted.Content.Abscissa, plotted.Content.Change));
    for (ExtraCurve& extra : input.Extra) {
      // Only a curve of the record's channels can be placed on them.
      if (extra.Counts.size() != input.Counts.Stored.size()) continue;
      extra.Change = ChangeRatios(input.Counts.Stored, extra.Counts);
      RecordCounts shape;
      shape.Stored = extra.Counts;
      extents.Add(ExtentsOf(shape, plotted.Content.Abscissa, extra.Change));
      plotted.Extra.push_back(std::move(extra));
    }
    const bool hasSaved = !input.Counts.Saved.empty();
    plotted.Counts = std::move(input.Counts);
    plotted.StoredName = "as stored";
    plotted.SavedName = hasSaved ? std::string(savedLegend) : std::string();
    plotted.Label = "record " + std::to_string(plotted.Number);
    if (plotted.Place) {
      plotted.Label += " (position " + std::to_string(plotted.Place->Position) + ", run " +
                       std::to_string(plotted.Place->Run) + ", set " + std::to_string(plotted.Place->Set) + ")";
    }
    content.Records.push_back(std::move(plotted));
  }
  const bool several = content.Records.size() > 1;
  for (std::size_t i = 0; i < content.Records.size(); ++i) {
    OverlaidRecord& plotted = content.Records[i];
    // Alone, a record's two curves take the first two colours; overlaid, a record takes one.
    plotted.Saved = {several ? OverlayColour(i) : OverlayColour(1), kSavedWidth};
    plotted.Stored = {OverlayColour(several ? i : 0), kStoredWidth};
    if (several) {
      plotted.StoredName = RecordPrefix(plotted.Number) + plotted.StoredName;
      if (!plotted.SavedName.empty()) plotted.SavedName = RecordPrefix(plotted.Number) + plotted.SavedName;
    }
  }
  if (!leftOutForRoom.empty()) {
    content.Note += "Only the first " + std::to_string(kMostOverlaid) + " selected records are overlaid: " +
                    NumbersText(leftOutForRoom) + (leftOutForRoom.size() == 1 ? " is" : " are") + " not.\n";
  }
  if (!content.Note.empty()) content.Note.pop_back();
  const PlotScales scales = ScalesOf(extents);
  content.XScale = scales.X;
  content.CountScale = scales.Count;
  content.ChangeScale = scales.Change;
  return content;
}

OverlayContent MakeOverlayContent(std::vector<std::pair<std::int64_t, RecordCounts>> records,
                                  std::optional<double> outputDeadTimeSeconds, std::string_view separator,
                                  std::string_view savedLegend) {
  std::vector<OverlayInput> inputs;
  inputs.reserve(records.size());
  for (auto& [number, counts] : records) inputs.push_back({number, std::move(counts), std::nullopt, {}});
  return MakeOverlayContentOf(std::move(inputs), outputDeadTimeSeconds, separator, savedLegend);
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
