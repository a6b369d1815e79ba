#include "dead_time_text.h"

#include "app_messages.h"
#include "decimal_reading.h"

#include "core/binx_error.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace binx::app {

std::string FormatFixed(double value, int decimals, std::string_view separator) {
  if (std::isnan(value)) return "nan";
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  std::string text(buffer, result.ptr);
  if (const auto dot = text.find('.'); dot != std::string::npos) text.replace(dot, 1, separator);
  return text;
}

std::string FormatDeadTimeNs(float deadTimeSeconds, std::string_view separator) {
  if (IsSignallingNaN(deadTimeSeconds)) throw BinxError(ErrorKind::InvalidOperation);
  // Exact in double: 10^9 is 2^9 times 5^9, so the product has at most the float's 24
  // significant bits plus the 21 of 5^9.
  const double nanoseconds = static_cast<double>(deadTimeSeconds) * 1e9;
  std::string text = FormatFixed(nanoseconds, 1, separator);
  // printf's width would count bytes; the field is five characters wide, and a separator of
  // several bytes (U+066B, say) is one character.
  std::size_t width = text.size();
  if (std::isfinite(nanoseconds) && separator.size() > 1) width -= separator.size() - 1;
  if (width < 5) text.insert(0, 5 - width, ' ');
  return text;
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Skips digits from position i, appending them to out; returns how many there were.
std::size_t TakeDigits(std::string_view text, std::size_t& i, std::string& out) {
  const std::size_t start = i;
  while (i < text.size() && IsDigit(text[i])) out += text[i++];
  return i - start;
}

// The text in the C form that ReadDecimal reads, or nothing when it breaks the grammar.
bool Normalise(std::string_view text, std::string_view separator, std::string& out) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) out += text[i++];
  std::string digits;
  std::size_t count = TakeDigits(text, i, digits);
  bool separatorSeen = false;
  if (!separator.empty() && text.substr(i).starts_with(separator)) {
    separatorSeen = true;
    i += separator.size();
    digits += '.';
    count += TakeDigits(text, i, digits);
  }
  if (count == 0 && !separatorSeen) return false;
  // A lone separator reads as 0.
  out += count == 0 ? std::string("0") : digits;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    out += text[i++];
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) out += text[i++];
    if (TakeDigits(text, i, out) == 0) return false;
  }
  while (i < text.size() && text[i] == ' ') ++i;
  return i == text.size();
}

}  // namespace

Extended ParseDeadTimeNs(std::string_view text, std::string_view separator) {
  std::string normalised;
  const auto invalid = [&] { return BinxError(ErrorKind::InvalidNumberText, FormatMessage(messages::InvalidFloatText, {text})); };
  if (!Normalise(text, separator, normalised)) throw invalid();
  // Read by one code on every system: strtold depends on the locale, and elsewhere than glibc
  // it may not round correctly to extended.
  const std::optional<Extended> value = ReadDecimal(normalised);
  if (!value) throw invalid();
  return *value;
}

}  // namespace binx::app
