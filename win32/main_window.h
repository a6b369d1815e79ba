#pragma once

#include "control_builder.h"
#include "dpi_scale.h"
#include "help_window.h"
#include "records_window.h"
#include "user_prompts.h"
#include "window_font.h"
#include "window_procedure.h"

#include "app/main_window_model.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Form1: the main window. It builds the controls of the table, shows what the model says of
// each and passes clicks, typing and drops on to it; the help window is made with it, the
// records window at the first click on btnRecords.
class TForm1 {
 public:
  TForm1(binx::win32::UserPrompts& prompts, std::string applicationTitle, std::string decimalSeparator);
  // Numbers shown and read with the decimal separator of the user's locale.
  TForm1(binx::win32::UserPrompts& prompts, std::string applicationTitle);
  ~TForm1();
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  [[nodiscard]] HWND Handle() const { return Window; }
  // The control of that name in the table; std::out_of_range for one the window lacks.
  [[nodiscard]] HWND Control(std::string_view name) const;
  [[nodiscard]] TfrmHelp& HelpWindow() { return *Help; }
  // Nothing before the first click on btnRecords.
  [[nodiscard]] TfrmRecords* RecordsWindow() { return Records.get(); }
  [[nodiscard]] const binx::app::MainWindowModel& Model() const { return WindowModel; }
  // What the tooltip of a control says: for edtDT_Out why a save would refuse its text, for
  // lblBINfilename the whole path where the label runs past its group; nothing otherwise.
  [[nodiscard]] std::wstring TipText(std::string_view control) const;

  // Opens path as btnOpen would once the message loop runs (the file of the command line).
  void OpenWhenRunning(std::string path);

  // The keyboard as on Windows, for the message loop: Return presses the focused button, Tab,
  // Shift+Tab and the space bar as in a dialog. True when the message has been handled.
  bool PreTranslate(MSG& message);

  // Called once the window has been destroyed (closed by the user, Alt+F4).
  std::function<void()> Destroyed;

 private:
  class ModelDialogs;

  template <typename Owner>
  friend LRESULT CALLBACK binx::win32::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void Command(HWND from, WORD code);
  void Dropped(HDROP drop);
  void Activated(bool active);
  void ApplyDpi(UINT dpi);
  void ShowModel();
  void SetProblem(const std::string& problem);
  void AddTip(HWND control);
  void SetTip(HWND control, std::wstring& text);
  void UpdatePathTip();
  void btnRecordsClick();
  void RefreshRecords();
  void PassOutputSettings();
  template <typename Action>
  void Guarded(Action&& action);

  binx::win32::UserPrompts& Prompts;
  std::string Title;
  std::unique_ptr<ModelDialogs> Dialogs;
  binx::app::MainWindowModel WindowModel;
  HWND Window = nullptr;
  HWND Tip = nullptr;
  std::vector<binx::win32::BuiltControl> Controls;
  binx::win32::WindowFont Font;
  UINT Dpi = binx::win32::kDesignDpi;
  std::unique_ptr<TfrmHelp> Help;
  std::string DecimalSeparator;
  std::unique_ptr<TfrmRecords> Records;
  std::uint64_t RecordsRevision = 0;  // the model's FileRevision the records window shows
  HWND LastFocus = nullptr;
  std::wstring Problem;
  std::wstring PathTip;
  HBRUSH ProblemBrush = nullptr;
  std::string PendingOpen;
  bool Showing = false;  // copying the model onto the controls: their notifications are ours
};
