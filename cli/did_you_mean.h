#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// What a mistyped option or command may have meant.
namespace binx::cli {

// The least number of letters inserted, removed, replaced or two neighbours swapped that turn
// a into b (each letter taking part in one swap at most).
[[nodiscard]] std::size_t TypingDistance(std::string_view a, std::string_view b);

// The names of known, in their order, that typed may have been meant as: those that typed
// begins, otherwise those nearest it by TypingDistance where that is at most 2 and at most a
// third of typed's letters after its dashes (so that "-x" is not taken for "-h"). None for a
// word of dashes alone.
[[nodiscard]] std::vector<std::string_view> MeantNames(std::string_view typed, std::span<const std::string_view> known);

// "; did you mean 'A'?", "; did you mean 'A' or 'B'?", "; did you mean 'A', 'B' or 'C'?", or
// nothing for no names.
[[nodiscard]] std::string DidYouMean(std::span<const std::string_view> names);

}  // namespace binx::cli
