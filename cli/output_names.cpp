#include "output_names.h"

#include "platform.h"

#include "app/path_text.h"
#include "app/save_workflow.h"

#include <filesystem>
#include <map>
#include <system_error>

namespace binx::cli {

namespace {

std::string Normal(const std::string& path) {
  std::error_code error;
  const std::filesystem::path given = app::PathFromUtf8(path);
  const std::filesystem::path absolute = std::filesystem::absolute(given, error);
  return app::Utf8Text((error ? given : absolute).lexically_normal());
}

bool StoresNothing(const std::string& input) {
  const std::filesystem::path name = app::PathFromUtf8(input).filename();
  return name.empty() || name == "." || name == "..";
}

// One place per file, by either of its two marks.
class Places {
 public:
  std::optional<std::size_t> Add(const std::string& path, std::size_t owner) {
    const std::string normal = Normal(path);
    const std::optional<platform::FileId> id = platform::IdentityOf(path);
    std::optional<std::size_t> clash = Find(normal, id);
    byPath_.emplace(normal, owner);
    if (id) byFile_.emplace(*id, owner);
    return clash;
  }
  [[nodiscard]] std::optional<std::size_t> Find(const std::string& path) const {
    return Find(Normal(path), platform::IdentityOf(path));
  }

 private:
  [[nodiscard]] std::optional<std::size_t> Find(const std::string& normal,
                                                const std::optional<platform::FileId>& id) const {
    if (const auto found = byPath_.find(normal); found != byPath_.end()) return found->second;
    if (id) {
      if (const auto found = byFile_.find(*id); found != byFile_.end()) return found->second;
    }
    return std::nullopt;
  }

  std::map<std::string, std::size_t> byPath_;
  std::map<platform::FileId, std::size_t> byFile_;
};

}  // namespace

std::vector<std::string> PlanOutputs(const std::vector<std::string>& inputs, OutputRule rule, const std::string& value) {
  std::vector<std::string> outputs;
  for (const std::string& input : inputs) {
    switch (rule) {
      case OutputRule::Folder:
        outputs.push_back(app::Utf8Text(app::PathFromUtf8(value) / app::PathFromUtf8(input).filename()));
        break;
      case OutputRule::Suffix:
        outputs.push_back(app::ProposeOutputPath(input, value).FileName);
        break;
      case OutputRule::InPlace:
        outputs.push_back(input);
        break;
    }
  }
  return outputs;
}

std::optional<OutputClash> FindClash(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs) {
  Places stored;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (StoresNothing(inputs[i])) continue;
    if (const std::optional<std::size_t> earlier = stored.Add(outputs[i], i)) return OutputClash{*earlier, i, false};
  }
  Places read;
  for (std::size_t i = 0; i < inputs.size(); ++i) (void)read.Add(inputs[i], i);
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (StoresNothing(inputs[i])) continue;
    const std::optional<std::size_t> input = read.Find(outputs[i]);
    if (input && *input != i) return OutputClash{i, *input, true};
  }
  return std::nullopt;
}

}  // namespace binx::cli

