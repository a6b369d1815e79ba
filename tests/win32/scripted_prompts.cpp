#include "scripted_prompts.h"

namespace {

std::optional<std::string> Next(std::deque<std::optional<std::string>>& answers) {
  if (answers.empty()) return std::nullopt;
  std::optional<std::string> answer = std::move(answers.front());
  answers.pop_front();
  return answer;
}

}  // namespace

std::optional<std::string> ScriptedPrompts::ChooseOpenPath(HWND) {
  ++OpenQuestions;
  return Next(OpenAnswers);
}

std::optional<std::string> ScriptedPrompts::ChooseSavePath(HWND, const std::string& initialDirectory,
                                                           const std::string& fileName) {
  SaveQuestions.push_back({initialDirectory, fileName});
  return Next(SaveAnswers);
}

void ScriptedPrompts::ShowInformation(HWND owner, const std::string& caption, const std::string& text) {
  Boxes.push_back({Box::Information, caption, text, owner, Help != nullptr && IsWindowEnabled(Help) != FALSE,
                   Records != nullptr && IsWindowEnabled(Records) != FALSE});
}

void ScriptedPrompts::ShowError(HWND owner, const std::string& caption, const std::string& text) {
  Boxes.push_back({Box::Error, caption, text, owner, Help != nullptr && IsWindowEnabled(Help) != FALSE,
                   Records != nullptr && IsWindowEnabled(Records) != FALSE});
}

void ScriptedPrompts::SetBusy(bool busy) { BusyCalls.push_back(busy); }
