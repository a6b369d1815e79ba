#include "scripted_dialogs.h"

#include <QGuiApplication>

namespace {

std::optional<QString> Next(std::deque<std::optional<QString>>& answers, int& unanswered) {
  if (answers.empty()) {
    ++unanswered;
    return std::nullopt;
  }
  std::optional<QString> answer = answers.front();
  answers.pop_front();
  return answer;
}

}  // namespace

std::optional<QString> ScriptedDialogs::ChooseOpenPath(QWidget*) {
  ++OpenQuestions;
  return Next(OpenAnswers, Unanswered);
}

std::optional<QString> ScriptedDialogs::ChooseSavePath(QWidget*, const QString& initialDirectory,
                                                       const QString& fileName) {
  SaveQuestions.push_back({initialDirectory, fileName});
  return Next(SaveAnswers, Unanswered);
}

void ScriptedDialogs::ShowInformation(QWidget*, const QString& caption, const QString& text) {
  Boxes.push_back({Box::Information, caption, text, QGuiApplication::overrideCursor() != nullptr});
}

void ScriptedDialogs::ShowError(QWidget*, const QString& caption, const QString& text) {
  Boxes.push_back({Box::Error, caption, text, QGuiApplication::overrideCursor() != nullptr});
}
