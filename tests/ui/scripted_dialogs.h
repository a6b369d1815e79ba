#pragma once

#include "ui/user_dialogs.h"

#include <QString>

#include <deque>
#include <optional>
#include <vector>

// Answers the main window's dialogs from a script and records every box it was asked to show.
class ScriptedDialogs final : public binx::ui::UserDialogs {
 public:
  enum class Box { Information, Error };
  struct Shown {
    Box Kind;
    QString Caption;
    QString Text;
    bool BusyCursorUp;  // whether an override cursor was in force when the box came up
  };
  struct SaveQuestion {
    QString InitialDirectory;
    QString FileName;
  };

  // Each question takes the next answer; nothing (cancel) is an answer too. A question
  // without an answer left is counted in Unanswered and cancelled.
  std::deque<std::optional<QString>> OpenAnswers;
  std::deque<std::optional<QString>> SaveAnswers;

  std::vector<Shown> Boxes;
  std::vector<SaveQuestion> SaveQuestions;
  int OpenQuestions = 0;
  int Unanswered = 0;

  std::optional<QString> ChooseOpenPath(QWidget* owner) override;
  std::optional<QString> ChooseSavePath(QWidget* owner, const QString& initialDirectory,
                                        const QString& fileName) override;
  void ShowInformation(QWidget* owner, const QString& caption, const QString& text) override;
  void ShowError(QWidget* owner, const QString& caption, const QString& text) override;
};
