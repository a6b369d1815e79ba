#include "impact_rows.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace binx::cli {

namespace {

// Without an exponent, which a reader of the rows would have to expect in any column: the
// shortest digits that read back as the value.
std::string Shortest(double value) {
  char digits[400];
  const auto end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed).ptr;
  return std::string(digits, end);
}

std::string Cell(const std::optional<double>& value) { return value ? Shortest(*value) : "-"; }
std::string Cell(const std::optional<std::int64_t>& value) { return value ? std::to_string(*value) : "-"; }

Json Value(const std::optional<double>& value) {
  return value && std::isfinite(*value) ? Json(*value) : Json(nullptr);
}
Json Value(const std::optional<std::int64_t>& value) { return value ? Json(*value) : Json(nullptr); }

}  // namespace

const char* ImpactWarningKindName(app::ImpactWarningKind kind) {
  switch (kind) {
    case app::ImpactWarningKind::LoadFails: return "load_fails";
    case app::ImpactWarningKind::LoadLarge: return "load_large";
    case app::ImpactWarningKind::SaveFails: return "save_fails";
    case app::ImpactWarningKind::StoredDeadTimeOdd: return "stored_dead_time_odd";
    case app::ImpactWarningKind::GatedType: return "gated_type";
    case app::ImpactWarningKind::RampType: return "ramp_type";
  }
  return "unknown";
}

std::string ImpactColumnNames(const std::vector<double>& thresholdsPercent) {
  std::string names =
      "record\tname\tchannel_time_s\tpeak_rate_cps\tpeak_channel\tdead_fraction_stored\tdead_fraction_new\t"
      "largest_change_percent\tlargest_change_channel\ttotal_change_percent\t";
  for (const double threshold : thresholdsPercent) names += "over_" + Shortest(threshold) + "_percent\t";
  return names + "warnings\n";
}

void AppendImpactRow(std::string& rows, const app::ListedRecord& record, const app::RecordImpact& r,
                     std::string_view linePrefix) {
  const auto column = [&](std::string_view text) {
    rows += text;
    rows += '\t';
  };
  rows += linePrefix;
  column(std::to_string(r.Number));
  column(app::RecordTypeName(record.Report));
  column(Cell(r.ChannelTimeSeconds));
  column(Cell(r.PeakRateCps));
  column(Cell(r.PeakChannel));
  column(Cell(r.DeadFractionStored));
  column(Cell(r.DeadFractionNew));
  column(Cell(r.LargestChangePercent));
  column(Cell(r.LargestChangeChannel));
  column(Cell(r.TotalChangePercent));
  // Channels over a threshold are counted only where the saved counts are known.
  const bool counted = r.LargestChangePercent.has_value();
  for (const std::int64_t over : r.ChannelsOver) column(counted ? std::to_string(over) : "-");
  if (r.Warnings.empty()) rows += '-';
  for (std::size_t i = 0; i < r.Warnings.size(); ++i) {
    if (i > 0) rows += ' ';
    rows += r.Warnings[i].Text;
  }
  rows += '\n';
}

Json ImpactRecordObject(const app::ListedRecord& record, const app::RecordImpact& r,
                        const std::vector<double>& thresholdsPercent) {
  Json object;
  object["number"] = r.Number;
  const std::string_view name = app::RecordTypeName(record.Report);
  object["name"] = name == "-" ? Json(nullptr) : Json(name);
  object["correctable"] = r.Correctable;
  object["channel_time_s"] = Value(r.ChannelTimeSeconds);
  object["peak_rate_cps"] = Value(r.PeakRateCps);
  object["peak_channel"] = Value(r.PeakChannel);
  object["dead_fraction_stored"] = Value(r.DeadFractionStored);
  object["dead_fraction_new"] = Value(r.DeadFractionNew);
  object["largest_change_percent"] = Value(r.LargestChangePercent);
  object["largest_change_channel"] = Value(r.LargestChangeChannel);
  object["total_change_percent"] = Value(r.TotalChangePercent);
  Json over = Json::array();
  const bool counted = r.LargestChangePercent.has_value();
  for (std::size_t i = 0; i < thresholdsPercent.size() && i < r.ChannelsOver.size(); ++i) {
    over.push_back(Json{{"threshold_percent", thresholdsPercent[i]},
                        {"channels", counted ? Json(r.ChannelsOver[i]) : Json(nullptr)}});
  }
  object["channels_over"] = std::move(over);
  object["channels_changed"] = counted ? Json(r.ChannelsChanged) : Json(nullptr);
  object["save_failure"] = r.SaveFailure ? Json(*r.SaveFailure) : Json(nullptr);
  Json warnings = Json::array();
  for (const app::ImpactWarning& w : r.Warnings) warnings.push_back(Json{{"kind", ImpactWarningKindName(w.Kind)}, {"text", w.Text}});
  object["warnings"] = std::move(warnings);
  return object;
}

void AppendImpactRecordObject(std::string& text, const app::ListedRecord& record, const app::RecordImpact& r,
                              const std::vector<double>& thresholdsPercent, std::string_view margin) {
  // Field by field, not as a tree: a file has tens of thousands of records, and the tree and
  // the re-indenting of its text cost twice the figures themselves.
  JsonObjectText object(text, margin);
  const auto number = [&object](std::string_view key, const std::optional<double>& value) {
    if (value) {
      object.Number(key, *value);
    } else {
      object.Null(key);
    }
  };
  const auto integer = [&object](std::string_view key, const std::optional<std::int64_t>& value) {
    if (value) {
      object.Integer(key, *value);
    } else {
      object.Null(key);
    }
  };
  object.Integer("number", r.Number);
  const std::string_view name = app::RecordTypeName(record.Report);
  if (name == "-") {
    object.Null("name");
  } else {
    object.Text("name", name);
  }
  object.Boolean("correctable", r.Correctable);
  number("channel_time_s", r.ChannelTimeSeconds);
  number("peak_rate_cps", r.PeakRateCps);
  integer("peak_channel", r.PeakChannel);
  number("dead_fraction_stored", r.DeadFractionStored);
  number("dead_fraction_new", r.DeadFractionNew);
  number("largest_change_percent", r.LargestChangePercent);
  integer("largest_change_channel", r.LargestChangeChannel);
  number("total_change_percent", r.TotalChangePercent);
  const bool counted = r.LargestChangePercent.has_value();
  object.Objects("channels_over", std::min(thresholdsPercent.size(), r.ChannelsOver.size()),
                 [&](JsonObjectText& over, std::size_t i) {
                   over.Number("threshold_percent", thresholdsPercent[i]);
                   if (counted) {
                     over.Integer("channels", r.ChannelsOver[i]);
                   } else {
                     over.Null("channels");
                   }
                 });
  if (counted) {
    object.Integer("channels_changed", r.ChannelsChanged);
  } else {
    object.Null("channels_changed");
  }
  if (r.SaveFailure) {
    object.Text("save_failure", *r.SaveFailure);
  } else {
    object.Null("save_failure");
  }
  object.Objects("warnings", r.Warnings.size(), [&](JsonObjectText& warning, std::size_t i) {
    warning.Text("kind", ImpactWarningKindName(r.Warnings[i].Kind));
    warning.Text("text", r.Warnings[i].Text);
  });
}

namespace {

std::string ScalarText(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

ImpactObjectWriter::ImpactObjectWriter(std::string& text, std::string_view file, std::int32_t binVersion,
                                       const app::ImpactSettings& settings, int indent)
    : text_(text), settings_(settings), indent_(indent), margin_(static_cast<std::size_t>(indent) * 2, ' '),
      recordMargin_(margin_ + "    ") {
  const Json deadTime = settings.ApplyCorrection && settings.RequestedDeadTimeNs
                            ? Json(static_cast<double>(*settings.RequestedDeadTimeNs))
                            : Json(nullptr);
  text_ += margin_ + "{\n" + margin_ + "  \"file\": " + ScalarText(file) + ",\n" + margin_ +
           "  \"bin_version\": " + std::to_string(binVersion) + ",\n" + margin_ + "  \"dead_time_ns\": " +
           ScalarText(deadTime) + ",\n" + margin_ + "  \"records\": [";
}

void ImpactObjectWriter::Add(const app::ListedRecord& record, const app::RecordImpact& impact) {
  text_ += anyRecords_ ? ",\n" : "\n";
  AppendImpactRecordObject(text_, record, impact, settings_.ThresholdsPercent, recordMargin_);
  anyRecords_ = true;
  correctable_ += impact.Correctable;
  changed_ += impact.Correctable && impact.ChannelsChanged > 0;
  failing_ += impact.SaveFailure.has_value();
  if (impact.LargestChangePercent && impact.ChannelsChanged > 0 &&
      (!largestRecord_ || std::abs(*impact.LargestChangePercent) > std::abs(largestPercent_))) {
    largestRecord_ = impact.Number;
    largestPercent_ = *impact.LargestChangePercent;
  }
}

void ImpactObjectWriter::End(const std::string& line, const app::Failure* failure) {
  if (anyRecords_) text_ += "\n" + margin_ + "  ";
  text_ += ']';
  Json tail;
  tail["correctable_records"] = correctable_;
  tail["records_changed"] = changed_;
  tail["records_failing"] = failing_;
  tail["largest_change_record"] = largestRecord_ ? Json(*largestRecord_) : Json(nullptr);
  tail["line"] = line;
  if (failure != nullptr) AddError(tail, failure->Message, failure->Kind);
  for (const auto& member : tail.items()) {
    text_ += ",\n" + margin_ + "  " + ScalarText(member.key()) + ": " + ScalarText(member.value());
  }
  text_ += "\n" + margin_ + "}";
}

}  // namespace binx::cli
