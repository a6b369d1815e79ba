#include "output_names.h"

#include "platform.h"

#include "app/load_save_platform.h"
#include "app/path_text.h"
#include "app/save_workflow.h"

#include <filesystem>
#include <map>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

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

// A folder compares names letter by letter: what two spellings share at either end, cut at
// whole characters, may be left out of a probe whose name would otherwise not fit there.
std::pair<std::string, std::string> WhereTheyDiffer(const std::string& a, const std::string& b) {
  const auto continues = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
  std::size_t front = 0;
  while (front < a.size() && front < b.size() && a[front] == b[front]) ++front;
  const auto inside = [&](const std::string& name, std::size_t at) { return at < name.size() && continues(name[at]); };
  while (front > 0 && (inside(a, front) || inside(b, front))) --front;
  std::size_t back = 0;
  while (back < a.size() - front && back < b.size() - front && a[a.size() - 1 - back] == b[b.size() - 1 - back]) ++back;
  while (back > 0 && continues(a[a.size() - back])) --back;
  return {a.substr(front, a.size() - front - back), b.substr(front, b.size() - front - back)};
}

// What folders said of pairs of names, so that each folder is asked once per pair.
class FolderProbes {
 public:
  // Whether the folder that path lands in takes a and b for one name. A folder that takes no
  // new file stores neither. Two spellings that do not fit in a probe's name even without what
  // they share are taken for one: a lost file is worse than a refusal.
  bool OneName(const std::string& path, const platform::FileId& folder, const std::string& a, const std::string& b) {
    auto key = a < b ? std::make_tuple(folder, a, b) : std::make_tuple(folder, b, a);
    if (const auto known = answers_.find(key); known != answers_.end()) return known->second;
    const std::filesystem::path where = app::PathFromUtf8(path);
    app::platform::ProbeAnswer answer = app::platform::ProbeNames(where, a, b);
    if (answer == app::platform::ProbeAnswer::NameTooLong) {
      const auto [shortA, shortB] = WhereTheyDiffer(a, b);
      if (!shortA.empty() && !shortB.empty() && shortA.size() + shortB.size() < a.size() + b.size()) {
        answer = app::platform::ProbeNames(where, shortA, shortB);
      }
    }
    const bool one =
        answer == app::platform::ProbeAnswer::OneName || answer == app::platform::ProbeAnswer::NameTooLong;
    answers_.emplace(std::move(key), one);
    return one;
  }

 private:
  std::map<std::tuple<platform::FileId, std::string, std::string>, bool> answers_;
};

// Where a path's file lands: its folder and name, or, where the folder cannot be reached, the
// path's text.
struct Place {
  std::optional<platform::FileId> Folder;
  std::string Name;
  auto operator<=>(const Place&) const = default;
};

struct Located {
  Place At;
  std::optional<platform::FileId> File;
};

Located Locate(const std::string& path) {
  Located located{{std::nullopt, Normal(path)}, platform::IdentityOf(path)};
  if (const auto landing = app::platform::LandingOf(app::PathFromUtf8(path))) {
    located.At = {platform::FileId{landing->FolderDevice, landing->FolderIndex}, landing->Name};
  }
  return located;
}

// One place per file, by its folder and name, by its identity where it exists, or by a name
// that its folder takes for its own.
class Places {
 public:
  explicit Places(FolderProbes& probes) : probes_(probes) {}

  std::optional<std::size_t> Add(const std::string& path, std::size_t owner) {
    const Located located = Locate(path);
    std::optional<std::size_t> clash = Find(path, located);
    byPlace_.emplace(located.At, owner);
    if (located.File) byFile_.emplace(*located.File, owner);
    if (located.At.Folder) {
      byForm_[{*located.At.Folder, app::platform::CaseFoldedName(located.At.Name)}].push_back({located.At.Name, owner});
    }
    return clash;
  }
  [[nodiscard]] std::optional<std::size_t> Find(const std::string& path) { return Find(path, Locate(path)); }

 private:
  struct Spelling {
    std::string Name;
    std::size_t Owner = 0;
  };

  [[nodiscard]] std::optional<std::size_t> Find(const std::string& path, const Located& located) {
    if (const auto found = byPlace_.find(located.At); found != byPlace_.end()) return found->second;
    if (located.File) {
      if (const auto found = byFile_.find(*located.File); found != byFile_.end()) return found->second;
    }
    if (!located.At.Folder) return std::nullopt;
    const auto form = byForm_.find({*located.At.Folder, app::platform::CaseFoldedName(located.At.Name)});
    if (form == byForm_.end()) return std::nullopt;
    for (const Spelling& spelling : form->second) {
      if (spelling.Name != located.At.Name &&
          probes_.OneName(path, *located.At.Folder, spelling.Name, located.At.Name)) {
        return spelling.Owner;
      }
    }
    return std::nullopt;
  }

  FolderProbes& probes_;
  std::map<Place, std::size_t> byPlace_;
  std::map<platform::FileId, std::size_t> byFile_;
  std::map<std::pair<platform::FileId, std::string>, std::vector<Spelling>> byForm_;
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

bool MayBeOneName(const std::string& a, const std::string& b) {
  return a != b && app::platform::CaseFoldedName(a) == app::platform::CaseFoldedName(b);
}

std::optional<OutputClash> FindClash(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs,
                                     bool overItself) {
  FolderProbes probes;
  Places stored(probes);
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (StoresNothing(inputs[i])) continue;
    if (const std::optional<std::size_t> earlier = stored.Add(outputs[i], i)) {
      return OutputClash{*earlier, i, ClashKind::SameOutput};
    }
  }
  Places read(probes);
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
