#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace binx::cli {

// Where a rewrite of many files stores each one.
enum class OutputRule {
  Folder,   // --output-dir DIR: the input's file name in DIR
  Suffix,   // --suffix SUFFIX: beside the input, named as the window proposes with SUFFIX
  InPlace,  // --in-place: over the input
};

// The output path of each input, as the line that reports the save names it.
[[nodiscard]] std::vector<std::string> PlanOutputs(const std::vector<std::string>& inputs, OutputRule rule,
                                                   const std::string& value);

// Whether two different names could be one file in a folder that compares names without
// regard to case: they are alike once each letter is case-folded as the system folds it
// (app::platform::CaseFoldedName). Only such pairs are asked of their folder.
[[nodiscard]] bool MayBeOneName(const std::string& a, const std::string& b);

enum class ClashKind {
  SameOutput,        // two inputs whose rewrites would go to one file
  OverAnotherInput,  // an input whose rewrite would go over another, which a job may be reading
  OverItself,        // an input whose rewrite would go over itself, which only --in-place may do
};

struct OutputClash {
  std::size_t Input = 0;
  std::size_t Other = 0;  // Input itself for OverItself
  ClashKind Kind = ClashKind::SameOutput;
};

// The first clash between the planned outputs and the inputs: two paths are one file where
// they land in one folder under the same name, or under two names that the folder itself takes
// for one (MayBeOneName, then a probe file there, once per folder and pair of names), or where
// they reach the same existing file (a hard link). A folder where no file can be made is not
// asked: nothing can be stored there. A path whose folder cannot be reached is compared by its
// text, made absolute and lexically normal. An input with no file name (a folder's path) stores
// nothing and is left out; overItself says whether an output may be its own input.
[[nodiscard]] std::optional<OutputClash> FindClash(const std::vector<std::string>& inputs,
                                                   const std::vector<std::string>& outputs, bool overItself);

}  // namespace binx::cli
