#include "did_you_mean.h"

#include <algorithm>

namespace binx::cli {

// Optimal string alignment, in three rows: a swap looks two letters back.
std::size_t TypingDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> before(b.size() + 1);
  std::vector<std::size_t> last(b.size() + 1);
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) last[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t replace = last[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, replace});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) row[j] = std::min(row[j], before[j - 2] + 1);
    }
    std::swap(before, last);
    std::swap(last, row);
  }
  return last[b.size()];
}

std::vector<std::string_view> MeantNames(std::string_view typed, std::span<const std::string_view> known) {
  std::vector<std::string_view> meant;
  const std::size_t letters = typed.size() - std::min(typed.find_first_not_of('-'), typed.size());
  if (letters == 0) return meant;
  for (const std::string_view name : known) {
    if (name.starts_with(typed)) meant.push_back(name);
  }
  if (!meant.empty()) return meant;
  // Two slips of the hand at most, and no more than one in three letters: "--fromat" is
  // "--format", but "-x" is no more "-h" than any other letter is.
  std::size_t nearest = std::min<std::size_t>(2, letters / 3);
  for (const std::string_view name : known) {
    const std::size_t distance = TypingDistance(typed, name);
    if (distance > nearest) continue;
    if (distance < nearest) meant.clear();
    nearest = distance;
    meant.push_back(name);
  }
  return meant;
}

std::string DidYouMean(std::span<const std::string_view> names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    text += i == 0 ? "; did you mean '" : i + 1 == names.size() ? " or '" : ", '";
    text += std::string(names[i]) + "'";
  }
  if (!names.empty()) text += "?";
  return text;
}

}  // namespace binx::cli
