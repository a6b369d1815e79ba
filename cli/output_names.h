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

// Two inputs whose rewrites would go to one file, or one whose rewrite would go over another
// input, which another job may be reading meanwhile.
struct OutputClash {
  std::size_t Input = 0;
  std::size_t Other = 0;
  bool OverAnotherInput = false;
};

// The first clash: the same path once made absolute and lexically normal, or the same existing
// file by device and inode. An input with no file name (a folder's path) stores nothing and is
// left out.
[[nodiscard]] std::optional<OutputClash> FindClash(const std::vector<std::string>& inputs,
                                                   const std::vector<std::string>& outputs);

}  // namespace binx::cli
