#pragma once

#include "control_builder.h"
#include "window_font.h"
#include "window_procedure.h"

#include <windows.h>

#include <vector>

// frmHelp: the help text in a window of its own, owned by the main window (in front of it,
// no task-bar entry), with a dialog border. Made hidden; closing it (or Escape) only hides it
// again. Every line of the text has a line of the box to itself, all in sight, in Tahoma
// 8 pt where that fits and else in the largest Tahoma that does.
class TfrmHelp {
 public:
  explicit TfrmHelp(HWND owner);
  ~TfrmHelp();
  TfrmHelp(const TfrmHelp&) = delete;
  TfrmHelp& operator=(const TfrmHelp&) = delete;

  [[nodiscard]] HWND Handle() const { return Window; }
  [[nodiscard]] HWND Memo1() const;

  // Shows the window and brings it to the front: centred on the owner's screen the first
  // time, where it was left after that.
  void ShowInFront();

 private:
  template <typename Owner>
  friend LRESULT CALLBACK binx::win32::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void ApplyDpi(UINT dpi);

  HWND Window = nullptr;
  std::vector<binx::win32::BuiltControl> Controls;
  binx::win32::WindowFont Font;
  binx::win32::WindowFont MemoFont;  // the window's, or smaller where its lines would not fit
  bool ShownBefore = false;
};
