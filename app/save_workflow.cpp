#include "save_workflow.h"

#include "core/dead_time_rewrite.h"
#include "app_messages.h"

namespace binx::app {

namespace {

#ifdef _WIN32
constexpr std::string_view kSeparators = "/\\:";
#else
constexpr std::string_view kSeparators = "/";
#endif

}  // namespace

SaveProposal ProposeOutputPath(std::string_view openedPath, std::string_view suffix) {
  const std::size_t lastSeparator = openedPath.find_last_of(kSeparators);
  const std::size_t nameStart = lastSeparator == std::string_view::npos ? 0 : lastSeparator + 1;
  const std::size_t dot = openedPath.find_last_of('.');
  const bool hasExtension = dot != std::string_view::npos && dot >= nameStart;
  SaveProposal proposal;
  proposal.InitialDirectory = std::string(openedPath.substr(0, nameStart));
  proposal.FileName = std::string(openedPath.substr(0, hasExtension ? dot : openedPath.size())) +
                      std::string(suffix) + ".binx";
  return proposal;
}

void RewriteAndSave(OpenedFile& file, bool applyCorrection, Extended requestedDeadTimeNs,
                    const std::filesystem::path& outputPath, ReaderWait fifoReader) {
  RewriteDeadTime(file.Image, file.BinVersion, applyCorrection, requestedDeadTimeNs);
  file.Image.Seek(0);
  SaveAtomically(outputPath, file.Image.Bytes(), fifoReader);
  file.Image.Seek(file.Image.Size());
}

std::string SavedMessage(std::string_view outputPath) {
  return std::string(outputPath) + messages::SavedSuffix;
}

}  // namespace binx::app
