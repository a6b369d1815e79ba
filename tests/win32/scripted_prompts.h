#pragma once

#include "win32/user_prompts.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

// Answers the main window's dialogs from a script and records every box it was asked to show.
class ScriptedPrompts final : public binx::win32::UserPrompts {
 public:
  enum class Box { Information, Error };
  struct Shown {
    Box Kind;
    std::string Caption;
    std::string Text;
    HWND Owner;
    bool HelpEnabled;     // whether the help window took input while the box was up
    bool RecordsEnabled;  // the same of the records window
  };
  struct SaveQuestion {
    std::string InitialDirectory;
    std::string FileName;
  };

  // Each question takes the next answer; nothing (cancel) is an answer too, and so is a
  // question with no answer left.
  std::deque<std::optional<std::string>> OpenAnswers;
  std::deque<std::optional<std::string>> SaveAnswers;

  std::vector<Shown> Boxes;
  std::vector<SaveQuestion> SaveQuestions;
  int OpenQuestions = 0;
  std::vector<bool> BusyCalls;
  HWND Help = nullptr;
  HWND Records = nullptr;

  std::optional<std::string> ChooseOpenPath(HWND owner) override;
  std::optional<std::string> ChooseSavePath(HWND owner, const std::string& initialDirectory,
                                            const std::string& fileName) override;
  void ShowInformation(HWND owner, const std::string& caption, const std::string& text) override;
  void ShowError(HWND owner, const std::string& caption, const std::string& text) override;
  void SetBusy(bool busy) override;
};
