#include "output_names.h"

#include "app/load_save_platform.h"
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

// Latin-1's capitals are U+00C0 to U+00DE but for the multiplication sign; their small letters
// are 0x20 above them. In UTF-8 both are C3 followed by one byte.
std::string FoldedName(const std::string& name) {
  std::string folded = name;
  for (std::size_t i = 0; i < folded.size(); ++i) {
    char& c = folded[i];
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    } else if (static_cast<unsigned char>(c) == 0xC3 && i + 1 < folded.size()) {
      const auto next = static_cast<unsigned char>(folded[i + 1]);
      if (next >= 0x80 && next <= 0x9E && next != 0x97) folded[i + 1] = static_cast<char>(next + 0x20);
      ++i;
    }
  }
  return folded;
}

std::string NameKey(const platform::Landing& landing) {
  return landing.FoldsCase ? FoldedName(landing.Name) : landing.Name;
}

// Nothing when the folder cannot be reached (it will fail the file's save anyway).
std::optional<platform::Landing> LandingOf(const std::string& path) {
  const std::optional<app::platform::Landing> landing = app::platform::LandingOf(app::PathFromUtf8(path));
  if (!landing) return std::nullopt;
  return platform::Landing{{landing->FolderDevice, landing->FolderIndex}, landing->Name, landing->FoldsCase};
}

// A folder and a name in it, or, where the folder cannot be reached, the path's text.
struct Place {
  std::optional<platform::FileId> Folder;
  std::string Name;
  auto operator<=>(const Place&) const = default;
};

Place PlaceOf(const std::string& path) {
  if (const std::optional<platform::Landing> landing = LandingOf(path)) return {landing->Folder, NameKey(*landing)};
  return {std::nullopt, Normal(path)};
}

// One place per file, by either of its two marks.
class Places {
 public:
  std::optional<std::size_t> Add(const std::string& path, std::size_t owner) {
    const Place place = PlaceOf(path);
    const std::optional<platform::FileId> id = platform::IdentityOf(path);
    std::optional<std::size_t> clash = Find(place, id);
    byPlace_.emplace(place, owner);
    if (id) byFile_.emplace(*id, owner);
    return clash;
  }
  [[nodiscard]] std::optional<std::size_t> Find(const std::string& path) const {
    return Find(PlaceOf(path), platform::IdentityOf(path));
  }

 private:
  [[nodiscard]] std::optional<std::size_t> Find(const Place& place, const std::optional<platform::FileId>& id) const {
    if (const auto found = byPlace_.find(place); found != byPlace_.end()) return found->second;
    if (id) {
      if (const auto found = byFile_.find(*id); found != byFile_.end()) return found->second;
    }
    return std::nullopt;
  }

  std::map<Place, std::size_t> byPlace_;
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

bool SameName(const platform::Landing& a, const platform::Landing& b) {
  return a.Folder == b.Folder && a.FoldsCase == b.FoldsCase && NameKey(a) == NameKey(b);
}

std::optional<OutputClash> FindClash(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs,
                                     bool overItself) {
  Places stored;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (StoresNothing(inputs[i])) continue;
    if (const std::optional<std::size_t> earlier = stored.Add(outputs[i], i)) {
      return OutputClash{*earlier, i, ClashKind::SameOutput};
    }
  }
  Places read;
  for (std::size_t i = 0; i < inputs.size(); ++i) (void)read.Add(inputs[i], i);
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (StoresNothing(inputs[i])) continue;
    const std::optional<std::size_t> input = read.Find(outputs[i]);
    if (!input || (*input == i && overItself)) continue;
    return OutputClash{i, *input, *input == i ? ClashKind::OverItself : ClashKind::OverAnotherInput};
  }
  return std::nullopt;
}

}  // namespace binx::cli
